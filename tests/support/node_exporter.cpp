#include "support/node_exporter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <sstream>
#include <stdexcept>

#include "support/binkd.h"

namespace tolvane::testing {

namespace fs = std::filesystem;

namespace {

// A connected socket to 127.0.0.1:`port` that gives up on a silent peer after 10 s.
int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  timeval timeout{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot connect to port " + std::to_string(port));
  }
  return fd;
}

// One HTTP/1.0 exchange: the server closes the connection after the answer, which comes
// neither chunked nor compressed (none was offered).
std::string Get(int port, const std::string& target) {
  const int fd = Connect(port);
  const std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  std::string answer;
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
      static_cast<ssize_t>(request.size())) {
    std::array<char, 65536> block{};
    for (ssize_t got = 0; (got = ::recv(fd, block.data(), block.size(), 0)) > 0;) {
      answer.append(block.data(), static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  return answer;
}

}  // namespace

fs::path NodeExporterProgram() {
  return InstalledProgram("prometheus-node-exporter");
}

NodeExporter::NodeExporter(const fs::path& textfile_dir, const fs::path& log) {
  const fs::path program = NodeExporterProgram();
  if (program.empty()) throw std::runtime_error("prometheus-node-exporter is not installed");
  port_ = FreeTcpPort();
  // Only the textfile collector: a scrape reads the test's folder and nothing of the host.
  process_ = std::make_unique<ServiceProcess>(
      program,
      std::vector<std::string>{"--web.listen-address=127.0.0.1:" + std::to_string(port_),
                               "--collector.disable-defaults", "--collector.textfile",
                               "--collector.textfile.directory=" + textfile_dir.string()},
      log);
  if (!WaitUntilListening(port_, 30)) {
    throw std::runtime_error("the node exporter did not listen: " + process_->Output());
  }
}

std::string NodeExporter::Scrape() const {
  const std::string answer = Get(port_, "/metrics");
  const std::size_t body = answer.find("\r\n\r\n");
  if (!answer.starts_with("HTTP/1.0 200") && !answer.starts_with("HTTP/1.1 200")) {
    throw std::runtime_error("scrape failed: " + answer.substr(0, answer.find("\r\n")));
  }
  return body == std::string::npos ? std::string() : answer.substr(body + 4);
}

std::map<std::string, double> ExposedSamples(const std::string& exposition) {
  std::map<std::string, double> samples;
  std::istringstream in(exposition);
  for (std::string line; std::getline(in, line);) {
    const std::size_t blank = line.rfind(' ');
    if (line.empty() || line.front() == '#' || blank == std::string::npos) continue;
    samples[line.substr(0, blank)] = std::stod(line.substr(blank + 1));
  }
  return samples;
}

}  // namespace tolvane::testing
