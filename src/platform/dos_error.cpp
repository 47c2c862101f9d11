#include "platform/dos_error.h"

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
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ESTALE:
      return dos_error::kDriveNotReady;
    default:
      return dos_error::kHardwareFailure;
  }
}

}  // namespace tolvane
