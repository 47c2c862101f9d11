// Every failure that ends a run, with its message and exit code, in one place. Each
// writes its message on the console (light red, then white) and unwinds to the entry
// routine with a RunEnd; none returns.
//
//   exit code                 failure                                   here
//   1                         configuration error                       ReportConfigError
//   1                         binkd's configuration cannot be used      ReportBinkdConfigError
//   1                         the queue table is full                   ReportTableFull
//   3                         an outbound directory cannot be listed    ReportListingFailure
//   the DOS error number      a file operation failed                   ReportIoFailure
//   the number (100, 101)     the configuration's end test or close     FatalStopNotice
//   203                       out of memory                             kOutOfMemoryNotice
//   64                        an argument the program does not know     kUsageExitCode
//   64                        an output that is a file not to write     ReportRefusedOutput
//
// Ctrl-C (255) is acted on by the console at its next write; SIGTERM and SIGHUP end the
// process from their signal handlers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/console.h"

namespace tolvane {

inline constexpr int kConfigErrorExitCode = 1;
inline constexpr int kTableFullExitCode = 1;
inline constexpr int kListingFailedExitCode = 3;
inline constexpr int kOutOfMemoryExitCode = 203;
// EX_USAGE: no DOS error number is 64, so the two cannot be mistaken.
inline constexpr int kUsageExitCode = 64;

// The message for a DOS error number, empty when it has none.
[[nodiscard]] std::string_view IoFailureText(std::uint16_t code);
// The two-line block " IO Error <n> Detected - ABORTING !!!!!" and " **** <text> ****";
// the exit code is the number (its low 8 bits reach the caller). With `cause`, one more
// line says what the progress lines have not: which output failed, or which variable a
// drive needs.
[[noreturn]] void ReportIoFailure(Console& console, std::uint16_t code,
                                  std::string_view cause = {});

// The item a configuration error names: 1 MYZONE to 6 TOLP, 7 BSO, 8 BINKD, 9 NODELIST,
// 10 POINTLIST, 11 STALE.
using ConfigItem = std::uint8_t;
// " Error In Config File At Line No: <line> - Item : <item>"; line 0 when a required
// item is missing after the whole file.
[[noreturn]] void ReportConfigError(Console& console, ConfigItem item, std::int16_t line);

// binkd's configuration (the BINKD keyword) cannot be found, read or used:
// " Error In Binkd Configuration : <file>: line <n>: <problem>", exit code 1.
[[noreturn]] void ReportBinkdConfigError(Console& console, std::string_view where_and_what);

// An output named on the command line that is a file the run must not write over (a
// bulletin, the configuration file, another output): " Output Refused : <output> Is
// <other>", exit code kUsageExitCode; nothing has been written.
[[noreturn]] void ReportRefusedOutput(Console& console, std::string_view output,
                                      std::string_view other);

// The one failure that leaves the colour light cyan.
[[noreturn]] void ReportTableFull(Console& console);

// The message of a failed listing, empty for a result that has none.
[[nodiscard]] std::string_view ListingFailureText(std::uint16_t result);
// " Path Not Found" is followed by the directory text, as the listing was asked for it;
// `cause` as for ReportIoFailure.
[[noreturn]] void ReportListingFailure(Console& console, std::uint16_t result,
                                       std::string_view directory, std::string_view cause = {});

// The one line, outside the console, for a failure that has no message of its own.
[[nodiscard]] std::string FatalStopNotice(int exit_code);
// The same for running out of memory, ready made: it must go out without allocating.
inline constexpr std::string_view kOutOfMemoryNotice = "Tolvane: fatal error 203\n";

}  // namespace tolvane
