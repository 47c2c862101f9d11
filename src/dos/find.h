// The MS-DOS directory search (find first, find next) over a host directory.
//
// Only host names that are valid DOS 8.3 names are shown, upper-cased (ASCII letters
// only), never mangled; the others do not exist for a listing. Regular files and
// directories are listed, also through symbolic links; dangling links, link loops, links
// whose target cannot be looked at, entries that vanish before their status is read and
// other kinds are skipped. The listing streams the host directory: nothing is collected,
// and only entries whose name matches the pattern have their status read.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/text255.h"
#include "platform/environment.h"
#include "platform/host_fs.h"

namespace tolvane {

// The MS-DOS packed file date and time: the date in the high 16 bits (year - 1980,
// month, day), the time in the low 16 bits (hour, minute, seconds / 2).
using PackedDateTime = std::uint32_t;

// Packs a local time; before 1980 it becomes 1 Jan 1980 00:00:00, after 2107
// 31 Dec 2107 23:59:58.
[[nodiscard]] PackedDateTime PackDateTime(const HostTime& time);

namespace dos_attribute {
inline constexpr std::uint8_t kDirectory = 0x10;
inline constexpr std::uint8_t kAll = 63;  // read-only, hidden, system, label, directory, archive
}  // namespace dos_attribute

// One entry as a DOS listing gives it.
struct DosDirEntry {
  Text255 Name;  // 8.3, upper case, a "." only before an extension
  std::int32_t Size = 0;
  PackedDateTime Time = 0;
  // What the host says, beyond what DOS can: the size uncapped and the time unclamped.
  std::int64_t HostSize = 0;
  HostTime HostModified;
};

// A name pattern in the 11-character form of a directory entry (8 + 3, blank-padded),
// "*" expanded to "?" up to the end of its field.
using DosMask = std::array<char, 11>;

[[nodiscard]] DosMask MakeDosMask(std::string_view name_pattern);
// `name` is compared as its upper-case 8.3 form; a name that is not a valid 8.3 name
// gives no meaningful answer. "?" matches one character, or nothing at the end of its
// field.
[[nodiscard]] bool MatchesDosMask(const DosMask& mask, std::string_view name);
// A base of 1 to 8 characters, optionally a dot and an extension of 1 to 3, made of
// letters, digits, bytes from 0x80 up and ! # $ % & ' ( ) - @ ^ _ ` { } ~.
[[nodiscard]] bool IsDosName(std::string_view host_name);

// One listing at a time. Results: 0 for an entry, 18 when no further entry matches
// (also when nothing matches at all), otherwise a DOS error number (3 for a directory
// that cannot be reached, an unmapped drive included).
class DosFind {
 public:
  DosFind(const Environment& env, HostFs& fs) : env_(env), fs_(fs) {}

  // `pattern` is a DOS path whose last component is the name pattern; it is not cut.
  [[nodiscard]] std::uint16_t First(std::string_view pattern, std::uint8_t attributes,
                                    DosDirEntry* found);
  [[nodiscard]] std::uint16_t Next(DosDirEntry* found);

 private:
  // 0 and true for an entry to show, 0 and false for one to pass over, or an errno value.
  int Admit(std::string_view host_name, DosDirEntry* found, bool* shown);
  // Whether an entry whose status read failed is left out rather than ending the listing.
  bool PassesOver(int stat_error, std::string_view host_name);
  // A first look at one character that turns away most names of a big directory; true only
  // for a name the whole mask turns away too.
  [[nodiscard]] bool CannotMatch(std::string_view host_name) const;

  const Environment& env_;
  HostFs& fs_;
  std::unique_ptr<HostDirectory> dir_;
  std::string dir_path_;  // the host path of the directory being listed
  DosMask mask_{};
  std::size_t fixed_at_ = 0;  // the first character of the base that the mask fixes
  std::uint8_t attributes_ = 0;
};

}  // namespace tolvane
