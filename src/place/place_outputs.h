// Putting a run's outputs in place, whatever they hold: each is staged and then put in
// place together with the others, under the rules of dos/replace.h. This room knows the
// outputs only by their names and paths; what they hold is written by the formatter each
// brings along.
#pragma once

#include <span>
#include <string>

#include "dos/replace.h"
#include "platform/host.h"
#include "screen/console.h"

namespace tolvane {

struct NamedOutput {
  // How a message names it: a bulletin by its path ("C:\BBS\Tolvane.Asc"), an output
  // the command line asks for by its option and path ("--json /srv/www/queue.json").
  std::string Name;
  ReplacementFile File;
  // The progress lines do not name it: a failure that is its alone gets a line naming it.
  bool NamedByFailureOnly = false;
};

// Refuses an output that stands alone and is another output or one of the files the run
// only reads (DOS paths: the configuration file), before anything is written
// (ReportRefusedOutput); stages every output, gives Ctrl-C its last chance, puts them in
// place, warns of the readers a replaced file loses, and ends the run through
// ReportIoFailure on any failure.
void PlaceOutputs(std::span<const NamedOutput> outputs, std::span<const std::string> only_read,
                  Console& console, const Host& host);

}  // namespace tolvane
