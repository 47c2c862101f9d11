#include "dos/error.h"

#include <cerrno>

namespace tolvane {

std::uint16_t DosErrorFromOpen(int host_error) {
  switch (host_error) {
    case ENOENT:
      return dos_error::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return dos_error::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return dos_error::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return dos_error::kAccessDenied;
    case EBADF:
      return dos_error::kInvalidHandle;
    // A full disk is the write failure it is, also when it shows at the creation.
    case ENOSPC:
    case EDQUOT:
      return dos_error::kDiskWriteError;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ESTALE:
      return dos_error::kDriveNotReady;
    default:
      return dos_error::kHardwareFailure;
  }
}

std::uint16_t DosErrorFromFind(int host_error) {
  if (host_error == ENOENT) return dos_error::kPathNotFound;
  if (host_error == ENOMEM) return dos_error::kNotEnoughMemory;
  if (host_error == EACCES || host_error == EPERM) return dos_error::kAccessDenied;
  // Any other error must get a number that a listing has no message for.
  const std::uint16_t number = DosErrorFromOpen(host_error);
  return number == dos_error::kPathNotFound || number == dos_error::kTooManyOpenFiles ||
                 number == dos_error::kDriveNotReady
             ? number
             : dos_error::kHardwareFailure;
}

}  // namespace tolvane
