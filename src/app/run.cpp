#include "app/run.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/run_end.h"
#include "config/read_configuration.h"
#include "failures/failures.h"
#include "bso/reader.h"
#include "format/rows.h"
#include "dbridge/scan.h"
#include "dbridge/sort_merge.h"
#include "format/queue_html.h"
#include "format/queue_json.h"
#include "format/bulletin.h"

namespace tolvane {
namespace {

bool WantsFiles(const RunState& run) {
  return !run.Options.Outputs.empty();
}

// Every item of a BSO destination and its state, beyond what the bulletins show: kept
// only for a report that shows them, so that a huge outbound costs little memory.
bool WantsBsoDetails(const RunState& run) {
  return WantsFiles(run);
}

void ScanBothDirectories(RunState& run, const Platform& platform) {
  const ScanTarget target{run.Queue, run.Decoding, run.Config.OwnAddress,
                          WantsFiles(run) ? &run.Files : nullptr};
  run.Decoding.ScanningXmail = true;
  run.Decoding.ScanningNetmail = false;
  WriteLine(run.Screen, " Scanning Xmail Outbound Directory");
  ScanOutboundDirectory(run.Config.XmailDir, target, run.Screen, platform);
  run.Decoding.ScanningXmail = false;
  run.Decoding.ScanningNetmail = true;
  WriteLine(run.Screen, " Scanning Netmail Packets Outbound Directory");
  ScanOutboundDirectory(run.Config.NetmailDir, target, run.Screen, platform);
}

// The outputs of one run tell the same time.
std::string OutputBytes(const RunState& run, const std::vector<QueueRow>& rows,
                        OutputRequest::Format kind, const LocalDateTime& now) {
  const BsoQueue* bso = run.Config.Bso.empty() ? nullptr : &run.Bso;
  switch (kind) {
    case OutputRequest::Format::kJson:
      return QueueJson(rows, run.Files, bso, run.Config.OwnAddress, now);
    case OutputRequest::Format::kHtml:
      return QueueHtml(rows, run.Files, bso, run.Config.OwnAddress, now, ReportTitle(run.Config));
  }
  return {};
}

// The count line, then the sort and merge when there is anything to sort.
void SortDbridgeQueue(RunState& run) {
  QueueTable& queue = run.Queue;
  queue.EntryCount = queue.ScanCount;
  WriteText(run.Screen, " ");
  WriteNumber(run.Screen, queue.ScanCount);
  WriteLine(run.Screen, " Packet/Xmail Queue Entrie(s) Found");
  if (queue.EntryCount != 0) {
    WriteLine(run.Screen, " Sorting Queue Entries");
    SortQueueTable(queue);
    WriteLine(run.Screen, " Compressing Queue Array");
    MergeQueueTable(queue);
  }
}

// The D'Bridge outbound (when TOLX and TOLP are given), then the BSO bases.
void ScanOutbounds(RunState& run, const Platform& platform) {
  if (!BsoOnly(run.Config)) {
    ScanBothDirectories(run, platform);
    SortDbridgeQueue(run);
  }
  if (run.Config.Bso.empty()) return;
  run.Bso.KeepDetails = WantsBsoDetails(run);
  ScanBsoBases(run.Config.Bso, run.Bso, run.Screen, platform);
}

void Report(RunState& run, const Platform& platform) {
  const std::vector<QueueRow> rows = BuildQueueRows(run.Queue, run.Bso);
  std::vector<ExtraOutput> extras;
  const LocalDateTime now = WantsFiles(run) ? platform.Time.Now() : LocalDateTime{};
  for (const OutputRequest& output : run.Options.Outputs) {
    extras.push_back({output.Option, output.Path, OutputBytes(run, rows, output.Kind, now)});
  }
  WriteReports(rows, run.Config, run.Screen, platform, extras);
}

void RunSequence(RunState& run, const Platform& platform) {
  ConsoleStart(run.Screen, platform.Term, platform.Time, run.Mode.Rows);
  ShowStartupScreens(run, platform);
  // In line mode every console line from here on is also a line of the run's output.
  run.Screen.Echo.Enabled = !run.Mode.TerminalMode;
  ClearQueueTable(run.Queue, run.Config);
  ReadConfiguration(run.Config, run.Screen, platform);
  ShowConfiguredTitle(run);
  ScanOutbounds(run, platform);
  Report(run, platform);
  CloseStartupScreens(run);
}

void ReportFatalStop(const Platform& platform, int code) {
  platform.Term.WriteOut(FatalStopNotice(code));
}

// Memory has run out: the terminal is given back without drawing anything more, and the
// notice goes out without a copy.
int EndWithoutMemory(RunState* run, const Platform& platform) {
  platform.Video.Close(nullptr);
  if (run != nullptr) run->Screen.Presenter = nullptr;
  platform.Term.WriteOut(kOutOfMemoryNotice);
  return kOutOfMemoryExitCode;
}

int RunToEnd(const Platform& platform, RunState& run) {
  try {
    StartScreen(run, platform);
    RunSequence(run, platform);
    EndScreen(run, platform, false);
    FlushLineEcho(run.Screen);
    return 0;
  } catch (const RunEnd& end) {
    EndScreen(run, platform, true);
    FlushLineEcho(run.Screen);
    if (end.FatalStop) ReportFatalStop(platform, end.ExitCode);
    return ProcessExitStatus(end.ExitCode);
  }
}

}  // namespace

int RunTolvane(const Platform& platform, RunState& run) {
  try {
    return RunToEnd(platform, run);
  } catch (const std::bad_alloc&) {
    return EndWithoutMemory(&run, platform);
  }
}

int RunTolvane(const Platform& platform, const RunOptions& options) {
  std::unique_ptr<RunState> run;
  try {
    run = std::make_unique<RunState>();
    run->Options = options;
  } catch (const std::bad_alloc&) {
    return EndWithoutMemory(nullptr, platform);
  }
  return RunTolvane(platform, *run);
}

}  // namespace tolvane
