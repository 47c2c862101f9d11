#include "dos/text_file.h"

#include "dos/error.h"
#include "dos/path.h"
#include "platform/signals.h"

namespace tolvane {
namespace {
constexpr int kCtrlZ = 0x1A;
constexpr int kCarriageReturn = 0x0D;
constexpr int kLineFeed = 0x0A;
}  // namespace

std::uint16_t DosTextFile::Open(std::string_view dos_path, const Environment& env, HostFs& fs) {
  const ResolvedPath path = ResolveDosPath(dos_path, env, fs);
  if (path.Error != 0) return path.Error;
  if (!path.Found) return dos_error::kFileNotFound;
  if (const int error = fs.OpenRead(path.HostPath, &reader_); error != 0) {
    return DosErrorFromOpen(error);
  }
  next_ = filled_ = 0;
  return 0;
}

int DosTextFile::Peek() {
  if (next_ == filled_) {
    // A file with no end (a device, a pipe that is always written) is read until Ctrl-C;
    // it ends the read as a read that Ctrl-C cut short, whether the host call waited or
    // not, and the caller's failure report acts on the break.
    if (BreakRequested()) return kReadFailed;
    std::size_t got = 0;
    if (reader_->Read(buffer_.data(), buffer_.size(), &got) != 0) return kReadFailed;
    next_ = 0;
    filled_ = got;
    if (got == 0) return kEndOfFile;
  }
  const int byte = static_cast<unsigned char>(buffer_[next_]);
  return byte == kCtrlZ ? kEndOfFile : byte;
}

std::uint16_t DosTextFile::ReadLine(Text255* line) {
  *line = Text255();
  for (;;) {
    const int byte = Peek();
    if (byte == kReadFailed) return dos_error::kDiskReadError;
    if (byte == kEndOfFile) return 0;
    Take();
    if (byte == kLineFeed) return 0;
    if (byte == kCarriageReturn) {
      const int after = Peek();
      if (after == kReadFailed) return dos_error::kDiskReadError;
      if (after == kLineFeed) Take();
      return 0;
    }
    line->Append(static_cast<char>(byte));  // past 255 characters the rest is dropped
  }
}

std::uint16_t DosTextFile::AtEnd(bool* at_end) {
  const int byte = Peek();
  if (byte == kReadFailed) return dos_error::kDiskReadError;
  *at_end = byte == kEndOfFile;
  return 0;
}

std::uint16_t DosTextFile::Close() {
  const int error = reader_ ? reader_->Close() : 0;
  reader_.reset();
  return error == 0 ? 0 : dos_error::kDiskWriteError;
}

}  // namespace tolvane
