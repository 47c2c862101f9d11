#include "place/place_outputs.h"

#include <algorithm>
#include <vector>

#include "dos/path.h"
#include "failures/failures.h"
#include "screen/cp437.h"

namespace tolvane {
namespace {

void RefuseSameFiles(std::span<const NamedOutput> outputs, std::span<const ReplacementFile> files,
                     std::span<const std::string> only_read, Console& console, const Host& host) {
  const bool any_alone = std::any_of(files.begin(), files.end(),
                                     [](const ReplacementFile& file) { return file.StandsAlone; });
  if (!any_alone) return;
  const auto same = FindFileClash(files, only_read, host.Env, host.Fs);
  if (!same) return;
  ReportRefusedOutput(console, outputs[same->File].Name,
                      same->OtherIsRead
                          ? "The Configuration File " + HostTextToCp437(only_read[same->Other])
                          : outputs[same->Other].Name);
}

// A warning line: standard error in line mode.
void WarnLostReaders(Console& console, const LostReaders& lost) {
  SetLineKind(console, LineKind::kWarning);
  WriteText(console, " Warning : " + HostTextToCp437(lost.HostPath) + " Now Belongs To User " +
                         std::to_string(lost.Owner) + ", ");
  if (lost.User) WriteText(console, "User " + std::to_string(*lost.User));
  if (lost.User && lost.Group) WriteText(console, " And ");
  if (lost.Group) WriteText(console, "Group " + std::to_string(*lost.Group));
  WriteLine(console, " Can No Longer Read It");
  SetTextColor(console, kWhite);
}

// The line a failure gets beyond its two: the drive variable a DOS path needs, else the
// output that failed where the progress lines do not name it.
std::string FailureCause(std::span<const NamedOutput> outputs, const StagedFiles& staged,
                         const Host& host) {
  if (!staged.Failed()) return {};
  const NamedOutput& failed = outputs[*staged.Failed()];
  if (!failed.File.IsHostPath) {
    if (auto line = UnmappedDriveLine(failed.File.Path, host.Env); !line.empty()) return line;
  }
  if (staged.FailedInRename()) return "While Putting " + failed.Name + " In Place";
  if (failed.NamedByFailureOnly) return "While Writing " + failed.Name;
  return {};
}

}  // namespace

void PlaceOutputs(std::span<const NamedOutput> outputs, std::span<const std::string> only_read,
                  Console& console, const Host& host) {
  std::vector<ReplacementFile> files;
  files.reserve(outputs.size());
  for (const NamedOutput& output : outputs) files.push_back(output.File);
  RefuseSameFiles(outputs, files, only_read, console, host);
  StagedFiles staged;
  if (const std::uint16_t error = StageFiles(files, host.Env, host.Fs, &staged); error != 0) {
    ReportIoFailure(console, error, FailureCause(outputs, staged, host));
  }
  // The last moment to give up: a Ctrl-C noticed now leaves the previous outputs (the
  // staged ones go with `staged`); once the first is in place, the others follow.
  CheckBreak(console);
  const std::uint16_t error = CommitStagedFiles(staged, host.Fs);
  for (const LostReaders& lost : staged.Losses()) WarnLostReaders(console, lost);
  if (error != 0) ReportIoFailure(console, error, FailureCause(outputs, staged, host));
}

}  // namespace tolvane
