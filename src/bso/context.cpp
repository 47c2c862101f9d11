#include "bso/context.h"

#include <cerrno>
#include <new>

#include "dos/error.h"
#include "failures/failures.h"

namespace tolvane {

void WarnBso(BsoRead& read, const std::string& host_path, int host_error) {
  // A host call that Ctrl-C cut short fails too; the break is what the user asked for.
  read.Status.CheckStop();
  // Memory running out is the run's failure, whatever was being read.
  if (host_error == ENOMEM) throw std::bad_alloc();
  const std::uint16_t error = DosErrorFromOpen(host_error);
  const std::string_view text = IoFailureText(error);
  read.Status.Warn(
      {host_path, error, text.empty() ? "Error " + std::to_string(error) : std::string(text)});
}

void WarnBsoRead(BsoRead& read, const std::string& host_path, int host_error) {
  read.Status.CheckStop();
  if (host_error == ENOMEM) throw std::bad_alloc();
  const std::uint16_t error = dos_error::kDiskReadError;
  read.Status.Warn({host_path, error, std::string(IoFailureText(error))});
}

void WarnBso(BsoRead& read, const std::string& host_path, std::string_view problem) {
  read.Status.Warn({host_path, 0, std::string(problem)});
}

bool IsGone(int host_error) {
  return host_error == ENOENT || host_error == ENOTDIR || host_error == ELOOP;
}

}  // namespace tolvane
