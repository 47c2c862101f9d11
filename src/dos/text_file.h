// A text file read line by line the DOS way: a line ends at CR, CR LF or a lone LF
// (so files written on Linux read as they look); the byte 0x1A or the physical end ends
// the file; a line keeps its first 255 characters and the rest up to the line end is
// skipped. Failures are DOS error numbers; a read after Ctrl-C fails (100).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/text255.h"
#include "platform/environment.h"
#include "platform/host_fs.h"

namespace tolvane {

class DosTextFile {
 public:
  // Opens the file at a DOS path; 0 or the DOS error number.
  [[nodiscard]] std::uint16_t Open(std::string_view dos_path, const Environment& env, HostFs& fs);
  // Reads the next line without its line end; 0 or 100.
  [[nodiscard]] std::uint16_t ReadLine(Text255* line);
  // True when the next byte is 0x1A or no byte is left; 0 or 100.
  [[nodiscard]] std::uint16_t AtEnd(bool* at_end);
  // 0 or 101.
  [[nodiscard]] std::uint16_t Close();

 private:
  static constexpr int kEndOfFile = -1;
  static constexpr int kReadFailed = -2;
  // The next byte without taking it, or kEndOfFile (0x1A included) or kReadFailed.
  int Peek();
  void Take() { ++next_; }

  std::unique_ptr<HostReader> reader_;
  std::array<char, 512> buffer_{};
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
};

}  // namespace tolvane
