// The outputs a run writes beside the bulletins, as the command line asks for them.
#pragma once

#include <cstdint>
#include <string>

namespace tolvane {

// An output beside the bulletins: each has an option of its own, given once.
struct OutputRequest {
  enum class Format : std::uint8_t { kJson, kHtml, kMetrics };
  Format Kind = Format::kJson;
  std::string Option;  // as the command line names it: "--json", "--html", "--metrics"
  std::string Path;    // a host path, "-" for standard output
};

}  // namespace tolvane
