#include "outbound/scan.h"

#include <string>

#include "app/run_end.h"
#include "outbound/outbound_name.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"

namespace tolvane {
namespace {

constexpr std::string_view kOutboundPattern = "?-*.*";
constexpr int kTableFullExitCode = 1;
constexpr int kListingFailedExitCode = 3;

[[noreturn]] void ReportTableFull(Console& console) {
  SetTextColor(console, kLightRed);
  WriteLine(console, " PROBLEM... Array Size To Small, Inform Author !");
  SetTextColor(console, kLightCyan);
  EndRun(kTableFullExitCode);
}

std::string_view ListingFailureText(std::uint16_t result) {
  switch (result) {
    case dos_error::kFileNotFound:
      return " File Not Found";
    case dos_error::kPathNotFound:
      return " Path Not Found ";
    case dos_error::kAccessDenied:
      return " Access Denied";
    case dos_error::kInvalidHandle:
      return " Invalid Handle";
    case dos_error::kNotEnoughMemory:
      return " Not Enough MEMORY !";
    case dos_error::kInvalidEnvironment:
      return " Invalid Environment";
    case dos_error::kInvalidFormat:
      return " Invalid Format";
    default:
      return {};
  }
}

[[noreturn]] void ReportListingFailure(Console& console, std::uint16_t result,
                                       const std::string& directory) {
  SetTextColor(console, kLightRed);
  if (const std::string_view text = ListingFailureText(result); !text.empty()) {
    WriteText(console, text);
    if (result == dos_error::kPathNotFound) WriteText(console, directory);
    WriteLineEnd(console);
  }
  SetTextColor(console, kWhite);
  EndRun(kListingFailedExitCode);
}

// Handles the entries of a listing whose first lookup succeeded; gives the result that
// ended it.
std::uint16_t TakeEntries(DosFind& find, ScanTarget target, Console& console, bool* recorded) {
  std::uint16_t result = 0;
  while (result == 0) {
    DecodeOutboundName(target.Decoding, target.OwnAddress);
    if (target.Decoding.NameValid) {
      // A further name while every slot is in use is never stored.
      if (target.Queue.ScanCount >= kQueueCapacity) ReportTableFull(console);
      AddQueueEntry(target.Queue, target.Decoding);
      *recorded = true;
    }
    result = find.Next(&target.Decoding.FoundEntry);
  }
  return result;
}

}  // namespace

void ScanOutboundDirectory(const Text255& directory, ScanTarget target, Console& console,
                           const Platform& platform) {
  const std::string text = WithTrailingSeparator(directory.View());
  DosFind find(platform.Env, platform.Fs);
  std::uint16_t result = find.First(text + std::string(kOutboundPattern), dos_attribute::kAll,
                                    &target.Decoding.FoundEntry);
  bool recorded = false;
  if (result == 0) {
    result = TakeEntries(find, target, console, &recorded);
    // Filling the last slot counts as full.
    if (target.Queue.ScanCount >= kQueueCapacity) ReportTableFull(console);
  }
  if (result != dos_error::kNoMoreFiles) ReportListingFailure(console, result, text);
  if (!recorded) {
    WriteText(console, " No Outbounds In Directory ");
    WriteText(console, text);
    WriteLineEnd(console);
  }
}

}  // namespace tolvane
