#include "job/job.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "binkd/configuration.h"
#include "boxes/reader.h"
#include "bso/reader.h"
#include "config/read_configuration.h"
#include "dbridge/destinations.h"
#include "dbridge/scan.h"
#include "dbridge/sort_merge.h"
#include "dos/error.h"
#include "dos/path.h"
#include "failures/failures.h"
#include "format/bulletin.h"
#include "format/metrics.h"
#include "format/queue_html.h"
#include "format/queue_json.h"
#include "nodelist/read_nodelists.h"
#include "place/place_outputs.h"
#include "queue/merge.h"
#include "screen/cp437.h"

namespace tolvane {
namespace {

// What the readers meet, shown on the console as the run goes and kept for the outputs
// that list it.
class ConsoleStatus final : public ReadStatus {
 public:
  ConsoleStatus(Console& console, std::vector<ReadWarning>& warnings)
      : console_(console), warnings_(warnings) {}

  void Warn(ReadWarning warning) override {
    if (warning.Shown) {
      SetLineKind(console_, LineKind::kWarning);
      WriteText(console_, (warning.Unread ? " Cannot Read " : " Warning : ") +
                              HostTextToCp437(warning.Path) + " : ");
      WriteLine(console_, warning.Problem);
      SetLineKind(console_, LineKind::kProgress);
      SetTextColor(console_, kLightCyan);
    }
    warnings_.push_back(std::move(warning));
  }
  void CheckStop() override { CheckBreak(console_); }

 private:
  Console& console_;
  std::vector<ReadWarning>& warnings_;
};

void ScanDirectory(JobState& job, const Text255& directory, ReadStatus& status, Console& console,
                   const Host& host) {
  const ScanEnd end = ScanOutboundDirectory(
      directory, {job.Table, job.Decoding, job.Config.OwnAddress, job.Files}, status, host);
  if (end.TableFull) ReportTableFull(console);
  if (end.Result != dos_error::kNoMoreFiles) {
    ReportListingFailure(console, end.Result, end.Directory,
                         UnmappedDriveLine(directory.View(), host.Env));
  }
  if (!end.Recorded) WriteLine(console, " No Outbounds In Directory " + end.Directory);
}

// Both directories into the table, then the count line, the sort and the merge.
void ReadDbridgeOutbound(JobState& job, ReadStatus& status, Console& console, const Host& host) {
  job.Decoding.ScanningXmail = true;
  job.Decoding.ScanningNetmail = false;
  WriteLine(console, " Scanning Xmail Outbound Directory");
  ScanDirectory(job, job.Config.XmailDir, status, console, host);
  job.Decoding.ScanningXmail = false;
  job.Decoding.ScanningNetmail = true;
  WriteLine(console, " Scanning Netmail Packets Outbound Directory");
  ScanDirectory(job, job.Config.NetmailDir, status, console, host);
  QueueTable& table = job.Table;
  table.EntryCount = table.ScanCount;
  WriteLine(console, " " + std::to_string(table.ScanCount) + " Packet/Xmail Queue Entrie(s) Found");
  if (table.EntryCount != 0) {
    WriteLine(console, " Sorting Queue Entries");
    SortQueueTable(table);
    WriteLine(console, " Compressing Queue Array");
    MergeQueueTable(table);
  }
}

void ReadBsoBases(BsoRead& read, const Configuration& config, Console& console) {
  for (const BsoBase& base : config.Bso) {
    const std::string shown = HostTextToCp437(WithTrailingSeparator(base.Directory.View()));
    WriteLine(console, " Scanning BinkleyTerm-style Outbound " + shown);
    std::string path;
    std::uint16_t error = FindBsoBase(base.Directory, read.Services, &path);
    BsoBaseRead base_read;
    if (error == 0) {
      // A BSO line names no domain: binkd and hpt name a domain's outbound after it.
      base_read = ReadBsoBase(read, path, base.Zone, std::string(BaseName(path)));
      error = base_read.ListingError;
    }
    if (error != 0) {
      ReportListingFailure(console, error, shown,
                           UnmappedDriveLine(base.Directory.View(), read.Services.Env));
    }
    WriteLine(console, " " + std::to_string(base_read.Items) + " BSO Queue Entrie(s) Found");
  }
}

// binkd's configuration file on the host; ends the run when it is not there.
std::string FindBinkdConfiguration(const Text255& named, Console& console, const Host& host) {
  const ResolvedPath path = ResolveDosPath(named.View(), host.Env, host.Fs);
  if (path.Error != 0 || !path.Found) {
    const std::uint16_t error = path.Error == 0 ? dos_error::kFileNotFound : path.Error;
    ReportBinkdConfigError(
        console, HostTextToCp437(named.View()) + ": " + std::string(IoFailureText(error)));
  }
  if (path.HostPath.starts_with('/')) return path.HostPath;
  return JoinHostPath(host.Fs.CurrentDirectory(), path.HostPath);
}

// A domain's outbound that cannot be listed is a warning: binkd's configuration may name
// queues that this system does not keep.
void ReadBinkdDomains(BsoRead& read, const BinkdQueues& queues, Console& console) {
  for (const BinkdDomain& domain : queues.Domains) {
    if (!domain.AliasOf.empty() || domain.Outbound.empty()) continue;
    const std::string shown = HostTextToCp437(WithTrailingSeparator(domain.Outbound));
    WriteLine(console, " Scanning BinkleyTerm-style Outbound " + shown);
    const BsoBaseRead base = ReadBsoBase(read, domain.Outbound, domain.Zone, domain.Name);
    if (base.ListingError != 0) {
      const std::string_view text = IoFailureText(base.ListingError);
      read.Status.Warn(
          {domain.Outbound, base.ListingError,
           text.empty() ? "Error " + std::to_string(base.ListingError) : std::string(text)});
    }
    WriteLine(console, " " + std::to_string(base.Items) + " BSO Queue Entrie(s) Found");
  }
}

void ReadFileBoxes(BsoRead& read, const BoxSources& sources, Console& console) {
  if (sources.Roots.empty() && sources.Nodes.empty()) return;
  WriteLine(console, " Scanning File Boxes");
  read.Out.reserve(read.Out.size() + read.Room);
  const std::size_t first = read.Out.size();
  ReadBoxes(sources, read.Services.Fs, read.Out, read.Details, read.Status);
  std::uint64_t files = 0;
  for (std::size_t i = first; i < read.Out.size(); ++i) files += read.Out[i].Files;
  WriteLine(console, " " + std::to_string(files) + " File Box Entrie(s) Found");
}

// The queues binkd's configuration names: its outbounds, then its file boxes.
void ReadBinkdSystem(BsoRead& read, const Configuration& config, Console& console) {
  const std::string path = FindBinkdConfiguration(config.Binkd, console, read.Services);
  WriteLine(console, " Reading Binkd Configuration : " + HostTextToCp437(path));
  const BinkdRead binkd = ReadBinkdConfiguration(path, read.Services.Env, read.Services.Fs);
  if (binkd.Error) ReportBinkdConfigError(console, HostTextToCp437(BinkdErrorText(*binkd.Error)));
  for (const ReadWarning& warning : binkd.Queues.Warnings) read.Status.Warn(warning);
  const BoxSources boxes = BoxSourcesOf(binkd.Queues);
  // Counted before the outbounds are read, so that their records get the boxes' room too:
  // a big queue's records are not moved, old and new held at once, when the boxes come.
  read.Room = BoxesAtMost(boxes, read.Services.Fs, read.Status);
  ReadBinkdDomains(read, binkd.Queues, console);
  ReadFileBoxes(read, boxes, console);
}

// The items of each destination are listed by the JSON and the page only.
bool WantsItems(std::span<const OutputRequest> outputs) {
  return std::any_of(outputs.begin(), outputs.end(), [](const OutputRequest& output) {
    return output.Kind != OutputRequest::Format::kMetrics;
  });
}

// The names of the queue's destinations, from the nodelist and the pointlist; only the
// outputs beside the bulletins show them.
void ReadNames(QueueView& view, const Configuration& config, ReadStatus& status, Console& console,
               const Host& host) {
  if (config.Nodelist.Empty() && config.Pointlist.Empty()) return;
  const std::vector<std::size_t> order = OrderByAddress(view.Rows);
  std::vector<FtnAddress> wanted;
  wanted.reserve(order.size());
  for (const std::size_t i : order) wanted.push_back(view.Rows[i].Address);
  NodelistResult lists = ReadNodelists(SourcesOf(config), wanted, status, host);
  for (std::size_t k = 0; k < order.size(); ++k)
    view.Rows[order[k]].Node = std::move(lists.Nodes[k]);
  for (const std::string* path : {&lists.NodelistPath, &lists.PointlistPath}) {
    if (!path->empty()) WriteLine(console, " Names From " + HostTextToCp437(*path));
  }
  view.NodelistPath = std::move(lists.NodelistPath);
  view.PointlistPath = std::move(lists.PointlistPath);
}

// The bulletins, then each output the command line names.
std::vector<NamedOutput> Outputs(const QueueView& view, std::span<const OutputRequest> requested,
                                 const std::string& directory, const Host& host) {
  std::vector<NamedOutput> outputs;
  for (const BulletinStyle style : {BulletinStyle::kPlain, BulletinStyle::kAnsi}) {
    const std::string path =
        directory + (style == BulletinStyle::kPlain ? "Tolvane.Asc" : "Tolvane.Ans");
    outputs.push_back({HostTextToCp437(path), {path, [&view, style, &host](ByteSink& sink) {
                                                 WriteBulletin(view, style, host.Time, sink);
                                                 return 0;
                                               }}});
  }
  for (const OutputRequest& request : requested) {
    NamedOutput output{request.Option + " " + HostTextToCp437(request.Path),
                       {request.Path, nullptr, true, request.Path == "-", true},
                       true};
    switch (request.Kind) {
      case OutputRequest::Format::kJson:
        output.File.Contents = [&view](ByteSink& sink) { return WriteQueueJson(view, sink); };
        break;
      case OutputRequest::Format::kHtml:
        output.File.Contents = [&view](ByteSink& sink) { return WriteQueuePage(view, sink); };
        break;
      case OutputRequest::Format::kMetrics:
        output.File.Contents = [&view](ByteSink& sink) {
          WriteQueueMetrics(view, sink);
          return 0;
        };
        break;
    }
    outputs.push_back(std::move(output));
  }
  return outputs;
}

}  // namespace

void ReadJobConfiguration(JobState& job, Console& console, const Host& host) {
  ClearQueueTable(job.Table);
  ClearConfiguration(job.Config);
  ReadConfiguration(job.Config, console, host);
}

QueueView ReadQueue(JobState& job, std::span<const OutputRequest> outputs, Console& console,
                    const Host& host) {
  QueueView view;
  ConsoleStatus status(console, view.Warnings);
  if (WantsItems(outputs)) job.Details.emplace(host.Fs);
  DetailStore* details = job.Details ? &*job.Details : nullptr;
  // Every output beside the bulletins shows what the control files say.
  const bool read_state = !outputs.empty();
  std::vector<Destination> destinations;
  if (!BsoOnly(job.Config)) {
    ReadDbridgeOutbound(job, status, console, host);
    destinations = DbridgeDestinations(job.Table, job.Files, details);
  }
  BsoRead read{destinations, details, read_state, status, host, {}, {}, {}, {}, 0, 0};
  if (!job.Config.Bso.empty()) ReadBsoBases(read, job.Config, console);
  if (!job.Config.Binkd.Empty()) ReadBinkdSystem(read, job.Config, console);
  MergeDestinations(destinations);
  TakeStateOnly(destinations, read.StateOnly);
  view.Domains = std::move(read.Domains);
  view.OwnAddress = job.Config.OwnAddress;
  view.Title = BulletinTitle(job.Config);
  view.MailerStates = !job.Config.Bso.empty() || !job.Config.Binkd.Empty();
  view.Totals = SumRows(destinations);
  view.Rows = std::move(destinations);
  view.Details = details;
  view.StaleDays = job.Config.StaleDays;
  if (!outputs.empty()) {
    ReadNames(view, job.Config, status, console, host);
    // The outputs of one run tell the same time.
    view.Generated = host.Time.Now();
  }
  return view;
}

void WriteOutputs(const QueueView& view, const JobState& job,
                  std::span<const OutputRequest> outputs, Console& console, const Host& host) {
  std::string directory = job.Config.OutDir.Str();
  if (directory.empty()) {
    directory = CurrentDirectoryText(host.Env, host.Fs);
    WriteLine(console, " No Output Path Defined In Configuration File");
    WriteLine(console, " Using : " + HostTextToCp437(directory));
  }
  directory = WithTrailingSeparator(directory);
  WriteLine(console, " Creating " + HostTextToCp437(directory) + "Tolvane.A?? Files");
  if (job.Details && job.Details->Error() != 0) {
    // The items could not be kept for the outputs that list them.
    ReportIoFailure(console, dos_error::kDiskWriteError,
                    "While Keeping The Queue's Items In A Working File");
  }
  const std::vector<NamedOutput> named = Outputs(view, outputs, directory, host);
  const std::string configuration = ConfigurationPath(host.Env).Str();
  PlaceOutputs(named, std::span<const std::string>(&configuration, 1), console, host);
}

}  // namespace tolvane
