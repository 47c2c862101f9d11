#include "dos/find.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include "base/text.h"
#include "dos/error.h"
#include "dos/path.h"

namespace tolvane {
namespace {

constexpr std::size_t kBaseWidth = 8;
constexpr std::size_t kExtensionWidth = 3;
constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2107;

// Letters, digits, bytes from 0x80 up and the punctuation DOS allows in names.
constexpr std::array<bool, 256> kDosNameChars = [] {
  std::array<bool, 256> table{};
  for (int c = 0x80; c < 0x100; ++c) table[static_cast<std::size_t>(c)] = true;
  for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (int c = 'a'; c <= 'z'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (const char c : std::string_view("!#$%&'()-@^_`{}~")) {
    table[static_cast<unsigned char>(c)] = true;
  }
  return table;
}();

bool IsDosNameChar(char c) {
  return kDosNameChars[static_cast<unsigned char>(c)];
}

bool IsNamePart(std::string_view part, std::size_t max_width) {
  return !part.empty() && part.size() <= max_width &&
         std::all_of(part.begin(), part.end(), IsDosNameChar);
}

// Copies one field of a pattern into the mask; "*" fills the rest of the field.
void FillMaskField(std::string_view field, char* out, std::size_t width) {
  for (std::size_t i = 0; i < width && i < field.size(); ++i) {
    if (field[i] == '*') {
      std::fill(out + i, out + width, '?');
      return;
    }
    out[i] = UpperAscii(field[i]);
  }
}

// Where the name pattern of a DOS pattern starts: after its last separator, or after
// a leading drive.
std::size_t NamePatternStart(std::string_view pattern) {
  for (std::size_t i = pattern.size(); i > 0; --i) {
    if (IsPathSeparator(pattern[i - 1])) return i;
  }
  return pattern.size() >= 2 && pattern[1] == ':' ? 2 : 0;
}

// Errors of a status read that mean the entry is not there to be shown.
bool IsVanished(int host_error) {
  return host_error == ENOENT || host_error == ENOTDIR || host_error == ELOOP;
}

}  // namespace

PackedDateTime PackDateTime(const HostTime& time) {
  if (time.Year < kFirstYear) return PackDateTime(HostTime{kFirstYear, 1, 1, 0, 0, 0});
  if (time.Year > kLastYear) return PackDateTime(HostTime{kLastYear, 12, 31, 23, 59, 58});
  const auto field = [](int value, int bits) {
    return static_cast<std::uint32_t>(value) & ((1U << static_cast<unsigned>(bits)) - 1U);
  };
  const std::uint32_t date =
      field(time.Year - kFirstYear, 7) << 9U | field(time.Month, 4) << 5U | field(time.Day, 5);
  // A leap second (60) stays within the minute.
  const std::uint32_t time_half = field(time.Hour, 5) << 11U | field(time.Minute, 6) << 5U |
                                  field(std::min(time.Second, 59) / 2, 5);
  return date << 16U | time_half;
}

DosMask MakeDosMask(std::string_view name_pattern) {
  DosMask mask;
  mask.fill(' ');
  const std::size_t dot = name_pattern.find('.');
  FillMaskField(name_pattern.substr(0, dot), mask.data(), kBaseWidth);
  if (dot != std::string_view::npos) {
    FillMaskField(name_pattern.substr(dot + 1), mask.data() + kBaseWidth, kExtensionWidth);
  }
  return mask;
}

bool MatchesDosMask(const DosMask& mask, std::string_view name) {
  const auto fits = [&mask](std::size_t i, char c) { return mask[i] == '?' || mask[i] == c; };
  // The base first, character by character: in a large directory most names fail there,
  // before any search for the dot. Past the base's end (the dot, or the name's end) the
  // mask must take blanks.
  std::size_t i = 0;
  for (; i < kBaseWidth && i < name.size() && name[i] != '.'; ++i) {
    if (!fits(i, UpperAscii(name[i]))) return false;
  }
  for (; i < kBaseWidth; ++i) {
    if (!fits(i, ' ')) return false;
  }
  const std::size_t dot = name.find('.');
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  for (std::size_t k = 0; k < kExtensionWidth; ++k) {
    if (!fits(kBaseWidth + k, k < extension.size() ? UpperAscii(extension[k]) : ' ')) {
      return false;
    }
  }
  return true;
}

bool IsDosName(std::string_view host_name) {
  const std::size_t dot = host_name.find('.');
  if (dot == std::string_view::npos) return IsNamePart(host_name, kBaseWidth);
  return IsNamePart(host_name.substr(0, dot), kBaseWidth) &&
         IsNamePart(host_name.substr(dot + 1), kExtensionWidth);
}

std::uint16_t DosFind::First(std::string_view pattern, std::uint8_t attributes,
                             DosDirEntry* found) {
  dir_.reset();
  const std::size_t start = NamePatternStart(pattern);
  mask_ = MakeDosMask(pattern.substr(start));
  fixed_at_ = 0;
  while (fixed_at_ < kBaseWidth && (mask_[fixed_at_] == '?' || mask_[fixed_at_] == ' ')) {
    ++fixed_at_;
  }
  attributes_ = attributes;
  const ResolvedPath path = ResolveDosPath(pattern.substr(0, start), env_, fs_);
  if (path.Error != 0) {
    return path.HostError != 0 ? DosErrorFromFind(path.HostError) : dos_error::kPathNotFound;
  }
  if (!path.Found) return dos_error::kPathNotFound;
  dir_path_ = path.HostPath;
  if (const int error = fs_.OpenDirectory(path.HostPath, &dir_); error != 0) {
    dir_.reset();
    return DosErrorFromFind(error);
  }
  return Next(found);
}

std::uint16_t DosFind::Next(DosDirEntry* found) {
  while (dir_) {
    std::string_view host_name;
    bool at_end = false;
    int error = dir_->Next(&host_name, &at_end);
    if (error == 0 && at_end) break;
    if (error == 0 && CannotMatch(host_name)) continue;
    bool shown = false;
    if (error == 0) error = Admit(host_name, found, &shown);
    if (error != 0) {
      dir_.reset();
      return DosErrorFromFind(error);
    }
    if (shown) return 0;
  }
  dir_.reset();
  return dos_error::kNoMoreFiles;
}

bool DosFind::CannotMatch(std::string_view host_name) const {
  // A name whose base ends before that character (its end, or a dot) meets it with a
  // blank, which a fixed character does not take either.
  if (fixed_at_ >= kBaseWidth) return false;
  return host_name.size() <= fixed_at_ || UpperAscii(host_name[fixed_at_]) != mask_[fixed_at_];
}

int DosFind::Admit(std::string_view host_name, DosDirEntry* found, bool* shown) {
  *shown = false;
  // In a large outbound nearly every name fails the pattern, so that cheap test comes
  // before the 8.3 test and the copy of the name.
  if (!MatchesDosMask(mask_, host_name) || !IsDosName(host_name)) return 0;
  Text255 name;
  for (const char c : host_name) name.Append(UpperAscii(c));
  HostStat status;
  if (const int error = dir_->StatEntry(std::string(host_name), &status); error != 0) {
    return PassesOver(error, host_name) ? 0 : error;
  }
  if (status.Kind == HostKind::kOther) return 0;
  if (status.Kind == HostKind::kDirectory && (attributes_ & dos_attribute::kDirectory) == 0) {
    return 0;
  }
  found->Name = name;
  found->Size = static_cast<std::int32_t>(
      std::min<std::int64_t>(status.Size, std::numeric_limits<std::int32_t>::max()));
  found->Time = PackDateTime(status.Modified);
  found->HostSize = status.Size;
  found->HostModified = status.Modified;
  *shown = true;
  return 0;
}

bool DosFind::PassesOver(int stat_error, std::string_view host_name) {
  if (IsVanished(stat_error)) return true;
  // Memory running out is the run's failure, whatever was being looked at.
  if (stat_error == ENOMEM) return false;
  // The status read follows links. When the entry itself can be looked at, the failure
  // lies beyond it (a link whose target is out of reach): only that entry is passed
  // over. A directory that cannot be searched fails here as well, and ends the listing.
  const int own_error = fs_.Exists(JoinHostPath(dir_path_, host_name));
  return own_error == 0 || own_error == ENOENT;
}

}  // namespace tolvane
