// The two bulletins: Tolvane.Asc (code page 437 text) and Tolvane.Ans (the same lines
// with ANSI colours), one row per destination of the queue table.
#pragma once

#include <span>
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
void WriteReports(const QueueTable& queue, const Configuration& config, Console& console,
                  const Host& host, std::span<const ExtraOutput> extras = {});

}  // namespace tolvane
