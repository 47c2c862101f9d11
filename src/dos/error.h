// Host errno values as the MS-DOS error numbers the program reports. Linux and DOS
// numbers collide, so a raw errno never leaks through.
#pragma once

#include <cstdint>

namespace tolvane {

namespace dos_error {
inline constexpr std::uint16_t kFileNotFound = 2;
inline constexpr std::uint16_t kPathNotFound = 3;
inline constexpr std::uint16_t kTooManyOpenFiles = 4;
inline constexpr std::uint16_t kAccessDenied = 5;
inline constexpr std::uint16_t kInvalidHandle = 6;
inline constexpr std::uint16_t kNotEnoughMemory = 8;
inline constexpr std::uint16_t kInvalidEnvironment = 10;
inline constexpr std::uint16_t kInvalidFormat = 11;
inline constexpr std::uint16_t kInvalidDrive = 15;
inline constexpr std::uint16_t kNoMoreFiles = 18;
inline constexpr std::uint16_t kDiskReadError = 100;
inline constexpr std::uint16_t kDiskWriteError = 101;
inline constexpr std::uint16_t kDriveNotReady = 152;
inline constexpr std::uint16_t kHardwareFailure = 162;
}  // namespace dos_error

// For opening or creating a file; ENOENT means the parent directory exists.
[[nodiscard]] std::uint16_t DosErrorFromOpen(int host_error);
// For a directory listing: 3 for a directory that cannot be reached, 5, 4 and 8 as
// MS-DOS reports them, and for anything else a number that a listing has no message for.
[[nodiscard]] std::uint16_t DosErrorFromFind(int host_error);

}  // namespace tolvane
