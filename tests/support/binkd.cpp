#include "support/binkd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "support/child_process.h"

namespace tolvane::testing {

namespace fs = std::filesystem;

namespace {

bool ListensOn(const std::string& table, int port) {
  std::ifstream in(table);
  std::string line;
  std::getline(in, line);  // the heading
  char wanted[8];
  std::snprintf(wanted, sizeof wanted, ":%04X", static_cast<unsigned>(port));
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot;
    std::string local;
    std::string remote;
    std::string state;
    fields >> slot >> local >> remote >> state;
    if (local.ends_with(wanted) && state == "0A") return true;  // 0A: LISTEN
  }
  return false;
}

std::string NodeLine(const BinkdLink& link) {
  const std::string host = link.Port == 0 ? "-" : "127.0.0.1:" + std::to_string(link.Port);
  return "node " + link.Address + "@fidonet " + host + " " + link.Password;
}

void WriteHoldScript(const fs::path& dir) {
  // It holds the first session file only. It opens the "release" pipe first (read and
  // write: no waiting for a writer), so that the test can write to it as soon as it knows;
  // then its own pid goes down the "held" pipe, so that the test can also end it by pid;
  // then it waits for the test's line.
  const auto quoted = [&dir](const char* name) { return "'" + (dir / name).string() + "'"; };
  const std::string script = "#!/bin/sh\n[ -e " + quoted("released") + " ] && exit 0\n";
  WriteWholeFile(dir / "hold.sh", script + "exec 3<>" + quoted("release") + "\necho $$ >" +
                                      quoted("held") + "\nread -r line <&3\n: >" +
                                      quoted("released") + "\n");
  fs::permissions(dir / "hold.sh", fs::perms::owner_all);
}

}  // namespace

fs::path BinkdProgram() {
  return InstalledProgram("binkd");
}

int FreeTcpPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  auto* generic = reinterpret_cast<sockaddr*>(&address);
  const bool bound = ::bind(fd, generic, length) == 0 && ::getsockname(fd, generic, &length) == 0;
  ::close(fd);
  if (!bound) throw std::runtime_error("no free port");
  return ntohs(address.sin_port);
}

bool WaitUntilListening(int port, int seconds) {
  return PollUntil(seconds, [port] {
    return ListensOn("/proc/net/tcp", port) || ListensOn("/proc/net/tcp6", port);
  });
}

namespace {

std::string BinkdConfigText(const BinkdSystem& system) {
  std::string config =
      "domain fidonet " + system.Outbound().string() + " " + std::to_string(system.Zone) + "\n" +
      "address " + system.Address + "@fidonet\n" + "sysname \"" + system.Address + "\"\n" +
      "sysop \"Test\"\nlocation \"Loopback\"\nnodeinfo 115200,TCP,BINKP\n" + "inbound " +
      system.Inbound().string() + "\n" + "inbound-nonsecure " + system.Inbound().string() + "\n" +
      "temp-inbound " + (system.Root / "tmp").string() + "\n" + "log " + system.Log().string() +
      "\nloglevel 4\nconlog 0\n";
  if (system.Port != 0) {
    config += "iport " + std::to_string(system.Port) + "\nlisten 127.0.0.1\n";
  }
  for (const BinkdLink& link : system.Links) config += NodeLine(link) + "\n";
  for (const std::string& line : system.ExtraLines) config += line + "\n";
  return config;
}

fs::path BinkdProgramOrFail() {
  fs::path program = BinkdProgram();
  if (program.empty()) throw std::runtime_error("binkd is not installed");
  return program;
}

}  // namespace

void WriteBinkdSystem(const BinkdSystem& system) {
  for (const char* dir : {"outb", "in", "tmp"}) fs::create_directories(system.Root / dir);
  WriteWholeFile(system.Config(), BinkdConfigText(system));
}

BinkdProcess::BinkdProcess(const std::vector<std::string>& args, fs::path output)
    : ServiceProcess(BinkdProgramOrFail(), args, std::move(output)) {}

std::vector<BinkdQueueRow> ParseBinkdQueue(const std::string& output) {
  // "$ o- 2:250/2@fidonet", "  -f 2:250/2.5@fidonet (hold until ...)\tbusy": the first
  // line of a listing starts with '$'; console lines share the stream, ended by CR.
  static const std::regex row(
      R"(^[$ ] ([A-Za-z-])([A-Za-z-]) (\d+:\d+/\d+(?:\.\d+)?)(?:@\S+)?( \(hold until [^)]*\))?(?:\t(busy|call))?$)");
  std::vector<BinkdQueueRow> rows;
  std::string line;
  std::istringstream in(output);
  while (std::getline(in, line)) {
    std::istringstream pieces(line);
    for (std::string piece; std::getline(pieces, piece, '\r');) {
      std::smatch match;
      if (!std::regex_match(piece, match, row)) continue;
      rows.push_back({match[3], match[1].str()[0], match[2].str()[0], match[5] == "busy",
                      match[5] == "call", match[4].matched});
    }
  }
  return rows;
}

std::vector<BinkdQueueRow> BinkdQueueOf(const BinkdSystem& system) {
  // Every node is known and none is ever called, so "-p" lists the queue after its scan
  // and ends.
  BinkdSystem lister = system;
  lister.Port = 0;
  for (BinkdLink& link : lister.Links) link.Port = 0;
  lister.ExtraLines.emplace_back("defnode -");
  const fs::path config = system.Root / "lister.cfg";
  WriteWholeFile(config, BinkdConfigText(lister));
  return BinkdQueueListing(config, system.Root / "printq.out");
}

std::vector<BinkdQueueRow> BinkdQueueListing(const fs::path& config, const fs::path& output) {
  const fs::path listing = config.parent_path() / "printq.cfg";
  WriteWholeFile(listing, ReadWholeFile(config) + "\nprintq\n");
  BinkdProcess binkd({"-p", listing.string()}, output);
  if (!binkd.WaitForExit(30)) throw std::runtime_error("binkd -p did not end in time");
  return ParseBinkdQueue(binkd.Output());
}

std::string DistinctBytes(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 % 251);
  return bytes;
}

char HighestFlavour(std::string_view letters) {
  static constexpr std::string_view kRanked = "icdfh";
  std::size_t best = kRanked.size();
  for (const char letter : letters) {
    char flavour = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    if (flavour == 'o' || flavour == 'n') flavour = 'f';
    best = std::min(best, kRanked.find(flavour));
  }
  return best < kRanked.size() ? kRanked[best] : '-';
}

SessionHold::SessionHold(fs::path dir) : dir_(std::move(dir)) {
  fs::create_directories(dir_);
  if (::mkfifo((dir_ / "held").c_str(), 0600) != 0 ||
      ::mkfifo((dir_ / "release").c_str(), 0600) != 0) {
    throw std::runtime_error("mkfifo failed");
  }
  WriteHoldScript(dir_);
  // Opened now, without waiting for a writer, so that the script's write never blocks.
  held_fd_ = ::open((dir_ / "held").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (held_fd_ < 0) throw std::runtime_error("cannot open the held pipe");
}

SessionHold::~SessionHold() {
  if (holder_ > 0) ::kill(holder_, SIGTERM);
  if (held_fd_ >= 0) ::close(held_fd_);
}

std::string SessionHold::ExecLine(const std::string& mask) const {
  // "!": binkd runs it right after receiving the file and waits for it.
  return "exec \"!" + (dir_ / "hold.sh").string() + "\" " + mask;
}

bool SessionHold::WaitUntilHeld(int seconds) {
  pollfd ready{held_fd_, POLLIN, 0};
  if (::poll(&ready, 1, seconds * 1000) != 1) return false;
  char text[32] = {};
  const ssize_t got = ::read(held_fd_, text, sizeof text - 1);
  if (got <= 0) return false;
  holder_ = static_cast<pid_t>(std::strtol(text, nullptr, 10));
  return holder_ > 0;
}

void SessionHold::Release() {
  if (holder_ <= 0) return;
  const int fd = ::open((dir_ / "release").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    (void)!::write(fd, "go\n", 3);
    ::close(fd);
  } else {
    ::kill(holder_, SIGTERM);
  }
  holder_ = -1;
}

}  // namespace tolvane::testing
