// The two bulletins: Tolvane.Asc (code page 437 text) and Tolvane.Ans (the same lines
// with ANSI colours), one row per destination of the queue table.
#pragma once

#include <string>
#include <string_view>

#include "config/configuration.h"
#include "outbound/queue_table.h"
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
// Entries 1 to EntryCount, with the clock read once for each file's system line.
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
void WriteReports(const QueueTable& queue, const Configuration& config, Console& console,
                  const Host& host, const HostFile* also = nullptr);

}  // namespace tolvane
