// binkd, the mailer of the BinkleyTerm-style outbound, run by the tests on 127.0.0.1: its
// configuration, its start and its end by pid, its own queue listing, and a hold that keeps
// one of its sessions open until the test lets it go on.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/service_process.h"

namespace tolvane::testing {

// The installed binkd, or an empty path.
std::filesystem::path BinkdProgram();

// A TCP port of 127.0.0.1 that nothing is bound to at the moment.
int FreeTcpPort();
// Waits, up to `seconds`, until something listens on 127.0.0.1:`port`.
bool WaitUntilListening(int port, int seconds);

// Another system as binkd's configuration names it.
struct BinkdLink {
  std::string Address;  // "2:250/2"
  int Port = 0;         // on 127.0.0.1; 0: known, never called
  std::string Password = "-";
};

// One binkd system in one folder: its outbound, inbound and log beside its configuration.
struct BinkdSystem {
  std::string Address;  // "2:250/1"
  int Zone = 2;         // the default zone of the outbound
  std::filesystem::path Root;
  int Port = 0;
  std::vector<BinkdLink> Links;
  std::vector<std::string> ExtraLines;

  [[nodiscard]] std::filesystem::path Outbound() const { return Root / "outb"; }
  [[nodiscard]] std::filesystem::path Inbound() const { return Root / "in"; }
  [[nodiscard]] std::filesystem::path Config() const { return Root / "binkd.cfg"; }
  [[nodiscard]] std::filesystem::path Log() const { return Root / "binkd.log"; }
};
// Makes the folders and writes the configuration.
void WriteBinkdSystem(const BinkdSystem& system);

// binkd in a process group of its own, ended (with whatever it started) when the object
// goes, also when a test fails half-way.
class BinkdProcess : public ServiceProcess {
 public:
  // `args` follow the program's path; its output goes to `output`.
  BinkdProcess(const std::vector<std::string>& args, std::filesystem::path output);
};

// One destination of binkd's queue listing (its "printq" lines).
struct BinkdQueueRow {
  std::string Address;  // without the domain: "2:250/2.5"
  char Mail = '-';      // the highest flavour of its packets, as the file extension has it
  char Files = '-';     // the same of its flow files and requests
  bool Busy = false;
  bool Calling = false;
  bool Held = false;  // "(hold until ...)"
};
std::vector<BinkdQueueRow> ParseBinkdQueue(const std::string& output);
// binkd's queue listing of the outbound of `system` (known nodes: all, never called).
std::vector<BinkdQueueRow> BinkdQueueOf(const BinkdSystem& system);
// binkd's queue listing of the system its configuration `config` describes, which must
// call no node ("printq" is added to a copy of it); binkd's output goes to `output`.
std::vector<BinkdQueueRow> BinkdQueueListing(const std::filesystem::path& config,
                                             const std::filesystem::path& output);

// `size` bytes that differ from file to file by `seed`, so that a file received can be told
// apart.
std::string DistinctBytes(std::size_t size, char seed);

// The highest of flavour letters, binkd's or the bulletin's, as binkd ranks them: 'i',
// 'c', 'd', 'f' (normal: binkd's "f" and "o", the bulletin's "N"), 'h'; '-' for none.
char HighestFlavour(std::string_view letters);

// Holds a binkd session once, at the moment it has received its first file that matches
// `mask` and before it acknowledges it: the configuration line from ExecLine runs a script
// that says so and waits to be let go. Files received after that are not held.
class SessionHold {
 public:
  explicit SessionHold(std::filesystem::path dir);
  SessionHold(const SessionHold&) = delete;
  SessionHold& operator=(const SessionHold&) = delete;
  ~SessionHold();

  [[nodiscard]] std::string ExecLine(const std::string& mask) const;
  // Waits, up to `seconds`, until a session is held; true when it is.
  bool WaitUntilHeld(int seconds);
  void Release();

 private:
  std::filesystem::path dir_;
  int held_fd_ = -1;
  pid_t holder_ = -1;
};

}  // namespace tolvane::testing
