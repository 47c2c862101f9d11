// The two bulletins: Tolvane.Asc (code page 437 text) and Tolvane.Ans (the same lines
// with ANSI colours), one row per destination of the queue table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "outbound/queue_rows.h"
#include "platform/host.h"
#include "screen/console.h"

namespace tolvane {

// The whole contents of both files, built in memory and written in one piece each.
struct ReportTexts {
  std::string Plain;
  std::string Ansi;
};

void WriteBoxTop(ReportTexts& reports);
void WriteBoxBottom(ReportTexts& reports);
// The bulletins' title: the D'Bridge outbound's, or with only BSO bases configured the
// BinkleyTerm-style outbound's.
inline constexpr std::string_view kDbridgeReportTitle =
    "Tolvane -  D'Bridge Outbound Queue Display v1.00";
inline constexpr std::string_view kBsoReportTitle =
    "Tolvane -  BinkleyTerm-style Outbound Queue Display v1.00";
[[nodiscard]] std::string_view ReportTitle(const Configuration& config);

// One line a row, with the clock read once for each file's system line.
[[nodiscard]] ReportTexts BuildReports(const std::vector<QueueRow>& rows,
                                       const NodeAddress& own_address, Clock& clock,
                                       std::string_view title = kDbridgeReportTitle);

// The queue table's entries 1 to EntryCount alone.
[[nodiscard]] ReportTexts BuildReports(const QueueTable& queue, const NodeAddress& own_address,
                                       Clock& clock);

// A file that goes in place together with the bulletins, after them (the queue as JSON).
struct HostFile {
  std::string HostPath;
  std::string_view Bytes;
};

// Writes the console lines and replaces both files in the output directory (OutDir,
// else the current directory), and `also` when given; a failure ends the run through
// ReportIoFailure with the previous files left as they were.
void WriteReports(const std::vector<QueueRow>& rows, const Configuration& config, Console& console,
                  const Host& host, const HostFile* also = nullptr);
// The queue table's entries alone.
void WriteReports(const QueueTable& queue, const Configuration& config, Console& console,
                  const Host& host, const HostFile* also = nullptr);

}  // namespace tolvane
