// Debian's prometheus-node-exporter run by the tests on 127.0.0.1, at a free port, with
// its textfile collector alone reading a test folder; scraped as Prometheus would; ended
// by pid when the object goes.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "support/service_process.h"

namespace tolvane::testing {

// The installed node exporter, or an empty path.
std::filesystem::path NodeExporterProgram();

class NodeExporter {
 public:
  // Its log goes to `log`. Throws when it does not start listening.
  NodeExporter(const std::filesystem::path& textfile_dir, const std::filesystem::path& log);

  [[nodiscard]] pid_t Pid() const { return process_->Pid(); }
  // The body of GET /metrics; throws unless the answer is 200.
  [[nodiscard]] std::string Scrape() const;
  void End() { process_->End(); }
  [[nodiscard]] bool GroupGone() const { return process_->GroupGone(); }

 private:
  int port_ = 0;
  std::unique_ptr<ServiceProcess> process_;
};

// The samples of a text exposition: each series as written ("name{labels}") and its value.
std::map<std::string, double> ExposedSamples(const std::string& exposition);

}  // namespace tolvane::testing
