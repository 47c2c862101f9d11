#include "failures/failures.h"

#include <array>

#include "base/run_end.h"
#include "dos/error.h"

namespace tolvane {
namespace {

struct FailureText {
  std::uint16_t Code;
  std::string_view Text;
};

constexpr std::array<FailureText, 16> kFailureTexts = {{
    {2, "File Not Found"},
    {3, "Path Not Found"},
    {4, "Too Many Open Files"},
    {5, "File Access Denied"},
    {6, "Invalid File Handle"},
    {12, "Invalid File Access Code"},
    {15, "Invalid Drive Number"},
    {100, "Disk Read Error"},
    {102, "File Not Assigned"},
    {103, "File Not Open"},
    {104, "File Not Open For Input"},
    {152, "Drive Not Ready"},
    {156, "Disk Seek Error"},
    {158, "Sector Not Found"},
    {161, "Device Read Fault"},
    {162, "Hardware Failure"},
}};

constexpr std::array<std::string_view, 11> kItemTexts = {"MYZONE nn",
                                                         "MYNET nn",
                                                         "MYNODE nn",
                                                         "MYPOINT nn",
                                                         "TOLX <d:>\\<path>",
                                                         "TOLP <d:>\\<path>",
                                                         "BSO [zone] <d:>\\<path>",
                                                         "BINKD <d:>\\<path>",
                                                         "NODELIST <d:>\\<path>",
                                                         "POINTLIST <d:>\\<path>",
                                                         "STALE <days>"};

}  // namespace

std::string_view IoFailureText(std::uint16_t code) {
  for (const FailureText& entry : kFailureTexts) {
    if (entry.Code == code) return entry.Text;
  }
  return {};
}

namespace {

void WriteCause(Console& console, std::string_view cause) {
  if (cause.empty()) return;
  WriteText(console, " ");
  WriteLine(console, cause);
}

}  // namespace

void ReportIoFailure(Console& console, std::uint16_t code, std::string_view cause) {
  // A host call that Ctrl-C cut short fails too; the break is what the user asked for.
  CheckBreak(console);
  SetLineKind(console, LineKind::kFailure);
  WriteText(console, " IO Error ");
  WriteNumber(console, code);
  WriteLine(console, " Detected - ABORTING !!!!!");
  WriteText(console, " **** ");
  WriteText(console, IoFailureText(code));
  WriteLine(console, " ****");
  WriteCause(console, cause);
  SetTextColor(console, kWhite);
  EndRun(code);
}

void ReportConfigError(Console& console, ConfigItem item, std::int16_t line) {
  SetLineKind(console, LineKind::kFailure);
  WriteText(console, " Error In Config File At Line No: ");
  WriteNumber(console, line);
  WriteText(console, " - Item : ");
  WriteText(console, kItemTexts.at(static_cast<std::size_t>(item - 1)));
  WriteLineEnd(console);
  SetTextColor(console, kWhite);
  EndRun(kConfigErrorExitCode);
}

void ReportBinkdConfigError(Console& console, std::string_view where_and_what) {
  SetLineKind(console, LineKind::kFailure);
  WriteText(console, " Error In Binkd Configuration : ");
  WriteText(console, where_and_what);
  WriteLineEnd(console);
  SetTextColor(console, kWhite);
  EndRun(kConfigErrorExitCode);
}

void ReportRefusedOutput(Console& console, std::string_view output, std::string_view other) {
  SetLineKind(console, LineKind::kFailure);
  WriteText(console, " Output Refused : ");
  WriteText(console, output);
  WriteText(console, " Is ");
  WriteText(console, other);
  WriteLineEnd(console);
  SetTextColor(console, kWhite);
  EndRun(kUsageExitCode);
}

void ReportTableFull(Console& console) {
  SetLineKind(console, LineKind::kFailure);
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

void ReportListingFailure(Console& console, std::uint16_t result, std::string_view directory,
                          std::string_view cause) {
  CheckBreak(console);
  SetLineKind(console, LineKind::kFailure);
  if (const std::string_view text = ListingFailureText(result); !text.empty()) {
    WriteText(console, text);
    if (result == dos_error::kPathNotFound) WriteText(console, directory);
    WriteLineEnd(console);
  }
  WriteCause(console, cause);
  SetTextColor(console, kWhite);
  EndRun(kListingFailedExitCode);
}

std::string FatalStopNotice(int exit_code) {
  return "Tolvane: fatal error " + std::to_string(exit_code) + "\n";
}

}  // namespace tolvane
