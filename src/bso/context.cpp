#include "bso/context.h"

#include <cerrno>
#include <new>

#include "dos/error.h"
#include "failures/failures.h"
#include "screen/cp437.h"

namespace tolvane {
namespace {

void Report(BsoScanContext& context, BsoWarning warning) {
  SetTextColor(context.Screen, kLightRed);
  WriteText(context.Screen, " Cannot Read ");
  WriteText(context.Screen, HostTextToCp437(warning.Path));
  WriteText(context.Screen, " : ");
  WriteLine(context.Screen, warning.Problem);
  SetTextColor(context.Screen, kLightCyan);
  context.Queue.Warnings.push_back(std::move(warning));
}

}  // namespace

void WarnBso(BsoScanContext& context, const std::string& host_path, int host_error) {
  // A host call that Ctrl-C cut short fails too; the break is what the user asked for.
  CheckBreak(context.Screen);
  // Memory running out is the run's failure, whatever was being read.
  if (host_error == ENOMEM) throw std::bad_alloc();
  const std::uint16_t error = DosErrorFromOpen(host_error);
  const std::string_view text = IoFailureText(error);
  Report(context,
         {host_path, error, text.empty() ? "Error " + std::to_string(error) : std::string(text)});
}

void WarnBsoRead(BsoScanContext& context, const std::string& host_path, int host_error) {
  CheckBreak(context.Screen);
  if (host_error == ENOMEM) throw std::bad_alloc();
  const std::uint16_t error = dos_error::kDiskReadError;
  Report(context, {host_path, error, std::string(IoFailureText(error))});
}

void WarnBso(BsoScanContext& context, const std::string& host_path, std::string_view problem) {
  Report(context, {host_path, 0, std::string(problem)});
}

bool IsGone(int host_error) {
  return host_error == ENOENT || host_error == ENOTDIR || host_error == ELOOP;
}

}  // namespace tolvane
