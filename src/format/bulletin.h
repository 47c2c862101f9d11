// The two bulletins: Tolvane.Asc (code page 437 text) and Tolvane.Ans (the same lines
// with ANSI colours), one row per destination of the queue table.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "format/rows.h"
#include "platform/host.h"
#include "screen/console.h"

namespace tolvane {

// The whole contents of both files, built in memory and written in one piece each.
struct ReportTexts {
  std::string Plain;
  std::string Ansi;
};

// The bulletins' title: the D'Bridge outbound's, or with only BSO bases configured the
// BinkleyTerm-style outbound's (ReportTitle).
inline constexpr std::string_view kReportTitle = "Tolvane -  D'Bridge Outbound Queue Display v1.00";
inline constexpr std::string_view kBsoReportTitle =
    "Tolvane -  BinkleyTerm-style Outbound Queue Display v1.00";
[[nodiscard]] std::string_view ReportTitle(const Configuration& config);
inline constexpr std::string_view kNoQueueEntries = "No Outbound Queue Entries Found";

// One row's six columns as the bulletins write them, blanks included: the address, the
// netmail and the Xmail flags, A/F, the size and the latest entry's date.
using ReportColumns = std::array<std::string, 6>;
[[nodiscard]] ReportColumns RowColumns(const QueueRow& row);
[[nodiscard]] ReportColumns RowColumns(const QueueEntry& entry);

// The totals line's counts of the cells that show a letter and the sum of the sizes,
// capped as the rows are. Wide enough for any number of rows; a D'Bridge queue alone
// never leaves the ranges of the 16-bit counts and the capped 32-bit total.
struct ReportTotals {
  std::int64_t NetmailFlagCount = 0;
  std::int64_t XmailFlagCount = 0;
  std::int64_t FlagACount = 0;
  std::int64_t TotalSize = 0;
};
[[nodiscard]] ReportTotals SumRows(std::span<const QueueRow> rows);
[[nodiscard]] ReportTotals SumRows(const QueueTable& queue);

void WriteBoxTop(ReportTexts& reports);
void WriteBoxBottom(ReportTexts& reports);
// One line a row, with the clock read once for each file's system line.
[[nodiscard]] ReportTexts BuildReports(const std::vector<QueueRow>& rows,
                                       const NodeAddress& own_address, Clock& clock,
                                       std::string_view title = kReportTitle);

// The queue table's entries 1 to EntryCount alone.
[[nodiscard]] ReportTexts BuildReports(const QueueTable& queue, const NodeAddress& own_address,
                                       Clock& clock);

// An output beside the bulletins that the command line names (the queue as JSON).
struct ExtraOutput {
  std::string Option;  // as the command line names it ("--json"), for messages
  std::string Path;    // a host path; "-": standard output
  std::string Bytes;   // the whole contents
};

// Writes the console lines and puts both bulletins in the output directory (OutDir, else
// the current directory), and each extra output in place after them (dos/replace.h has
// the rules). An extra output that is a bulletin, the configuration file or another extra
// output is refused before anything is written (ReportRefusedOutput); any other failure
// ends the run through ReportIoFailure. A replaced bulletin or output that its previous
// readers lose gets a warning line; the run goes on.
void WriteReports(const std::vector<QueueRow>& rows, const Configuration& config, Console& console,
                  const Host& host, std::span<const ExtraOutput> extras = {});
// The queue table's entries alone.
void WriteReports(const QueueTable& queue, const Configuration& config, Console& console,
                  const Host& host, std::span<const ExtraOutput> extras = {});

}  // namespace tolvane
