#include "support/child_process.h"

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tolvane::testing {
namespace {

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void StartChild(const ChildRun& run, const std::string& out, const std::string& err,
                             char* const* argv, char* const* envp, bool traced) {
  if (traced) {
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
    ::raise(SIGSTOP);  // the tracer sets its options first
  }
  const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int null_fd = ::open("/dev/null", O_RDONLY);
  if (out_fd < 0 || err_fd < 0 || null_fd < 0 || ::chdir(run.Directory.c_str()) != 0) _exit(127);
  ::dup2(null_fd, STDIN_FILENO);
  ::dup2(out_fd, STDOUT_FILENO);
  if (run.OutputToClosedPipe) {
    int pipe_fds[2] = {-1, -1};
    if (::pipe(pipe_fds) != 0) _exit(127);
    ::close(pipe_fds[0]);
    ::dup2(pipe_fds[1], STDOUT_FILENO);
  }
  ::dup2(err_fd, STDERR_FILENO);
  ::signal(SIGXFSZ, SIG_DFL);  // the program must guard itself against the limit
  if (run.FileSizeLimit != RLIM_INFINITY) {
    const struct rlimit limit { run.FileSizeLimit, run.FileSizeLimit };
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
  }
  ::execve(argv[0], argv, envp);
  _exit(127);
}

// TOLVANE_TEST_WRAPPER runs the program under a tool given by its absolute path, e.g.
// "/usr/bin/valgrind --error-exitcode=99 -q".
std::vector<std::string> WrapperWords() {
  std::vector<std::string> words;
  if (const char* wrapper = std::getenv("TOLVANE_TEST_WRAPPER")) {
    std::istringstream split(wrapper);
    for (std::string word; split >> word;) words.push_back(word);
  }
  return words;
}

// The files and texts a child is started with.
struct Launch {
  std::string Out;
  std::string Err;
  std::vector<std::string> Args;
  std::vector<std::string> Env;
};

Launch Prepare(const ChildRun& run, bool traced) {
  // Output goes to files beside the run directory, out of sight of the program.
  static int counter = 0;
  const std::string stem = run.Directory.parent_path() / ("child-" + std::to_string(++counter));
  Launch launch{stem + ".out", stem + ".err", {}, run.Env};
  if (!traced) launch.Args = WrapperWords();
  launch.Args.insert(launch.Args.end(), run.Args.begin(), run.Args.end());
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    const char* value = std::getenv(name);
    std::string setting = value != nullptr ? std::string(name) + "=" + value : std::string();
    // The leak checker stops the program with ptrace, which a traced program refuses.
    if (traced && std::string_view(name) == "ASAN_OPTIONS") {
      setting = (setting.empty() ? "ASAN_OPTIONS=" : setting + ":") + "detect_leaks=0";
    }
    if (!setting.empty()) launch.Env.push_back(setting);
  }
  return launch;
}

pid_t Start(const ChildRun& run, Launch& launch, bool traced) {
  const std::vector<char*> argv = Pointers(launch.Args);
  const std::vector<char*> envp = Pointers(launch.Env);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) StartChild(run, launch.Out, launch.Err, argv.data(), envp.data(), traced);
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return status;
}

ChildResult CollectResult(const Launch& launch, int status) {
  ChildResult result;
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.Out = ReadWholeFile(launch.Out);
  result.Err = ReadWholeFile(launch.Err);
  return result;
}

bool EntryOf(pid_t pid, SystemCall* call) {
  __ptrace_syscall_info info{};
  if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0 ||
      info.op != PTRACE_SYSCALL_INFO_ENTRY) {
    return false;
  }
  call->Pid = pid;
  call->Number = info.entry.nr;
  std::copy(std::begin(info.entry.args), std::end(info.entry.args), call->Args.begin());
  return true;
}

// What the hook's answer means: a signal to send, or an error number the call fails with.
enum class Answer : std::uint8_t { kSignal, kError };

// Makes the system call the program has entered fail with `error` instead of running: it
// is skipped (no call has the number -1) and its result set at its exit stop.
bool SkipCall(pid_t pid) {
#if defined(__x86_64__)
  return ::ptrace(PTRACE_POKEUSER, pid, offsetof(user_regs_struct, orig_rax), -1L) == 0;
#else
  (void)pid;
  return false;
#endif
}

void SetResult(pid_t pid, long result) {
#if defined(__x86_64__)
  ::ptrace(PTRACE_POKEUSER, pid, offsetof(user_regs_struct, rax), result);
#else
  (void)pid;
  (void)result;
#endif
}

// Runs a traced child from its first stop to its end; the hook sees each system call
// entered after the program was started.
int Trace(pid_t pid, const SystemCallHook& hook, Answer answer = Answer::kSignal) {
  int status = Wait(pid);
  if (!WIFSTOPPED(status)) return status;
  constexpr long kOptions = PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL;
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, kOptions);
  bool started = false;
  std::size_t index = 0;
  long deliver = 0;
  int failing = 0;  // the error of a skipped call, set at its exit stop
  for (;;) {
    ::ptrace(PTRACE_SYSCALL, pid, nullptr, deliver);
    deliver = 0;
    status = Wait(pid);
    if (!WIFSTOPPED(status)) return status;
    const int stop = WSTOPSIG(status);
    SystemCall call;
    if (stop == (SIGTRAP | 0x80) && failing != 0) {
      SetResult(pid, -failing);
      failing = 0;
    } else if (stop == (SIGTRAP | 0x80)) {
      if (started && EntryOf(pid, &call)) {
        call.Index = index++;
        const int said = hook(call);
        if (said != 0 && answer == Answer::kError && SkipCall(pid)) failing = said;
        if (said != 0 && answer == Answer::kSignal) ::kill(pid, said);
      }
    } else if (stop == SIGTRAP && status >> 16 == PTRACE_EVENT_EXEC) {
      started = true;
    } else {
      deliver = stop;  // a signal on its way to the program
    }
  }
}

}  // namespace

ChildRun ProgramRun(const std::filesystem::path& config, const std::filesystem::path& drive,
                    const std::vector<std::string>& options) {
  ChildRun run;
  run.Args = {TOLVANE_BINARY};
  run.Args.insert(run.Args.end(), options.begin(), options.end());
  run.Env = {"TOL=" + config.string(), "TOLVANE_DRIVE_C=" + drive.string(), "TZ=UTC0", "TERM=dumb"};
  run.Directory = drive;
  return run;
}

ChildResult RunChild(const ChildRun& run) {
  Launch launch = Prepare(run, false);
  return CollectResult(launch, Wait(Start(run, launch, false)));
}

RunningChild::RunningChild(const ChildRun& run) {
  Launch launch = Prepare(run, false);
  out_ = launch.Out;
  err_ = launch.Err;
  pid_ = Start(run, launch, false);
}

RunningChild::~RunningChild() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  (void)Wait(pid_);
}

bool RunningChild::WaitUntilBlockedIn(long number, int seconds) const {
  const std::string proc = "/proc/" + std::to_string(pid_);
  const std::string wanted = std::to_string(number) + " ";
  for (int tries = 0; tries < seconds * 100; ++tries) {
    std::ifstream stat(proc + "/stat");
    std::string pid;
    std::string name;
    std::string state;
    stat >> pid >> name >> state;
    std::string syscall;
    std::getline(std::ifstream(proc + "/syscall"), syscall);
    if (state == "S" && syscall.starts_with(wanted)) return true;
    ::usleep(10000);
  }
  return false;
}

ChildResult RunningChild::Finish() {
  const int status = Wait(pid_);
  pid_ = -1;
  return CollectResult(Launch{out_, err_, {}, {}}, status);
}

std::string TraceeText(pid_t pid, std::uint64_t address) {
  std::string text(4096, '\0');
  const struct iovec local { text.data(), text.size() };
  // One page at most: a read that would cross into an unmapped page gets what is before it.
  const std::size_t page_rest = 4096 - address % 4096;
  const struct iovec remote { reinterpret_cast<void*>(address), page_rest };
  ssize_t got = ::process_vm_readv(pid, &local, 1, &remote, 1, 0);
  if (got == static_cast<ssize_t>(page_rest) && text.find('\0') >= page_rest) {
    const struct iovec next_local { text.data() + page_rest, text.size() - page_rest };
    const struct iovec next_remote {
      reinterpret_cast<void*>(address + page_rest), text.size() - page_rest
    };
    const ssize_t more = ::process_vm_readv(pid, &next_local, 1, &next_remote, 1, 0);
    if (more > 0) got += more;
  }
  text.resize(static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
  return text.substr(0, text.find('\0'));
}

bool TracingAvailable() {
  static const bool available = [] {
    const TemporaryDirectory temp;
    ChildRun run;
    run.Args = {"/bin/true"};
    run.Directory = temp.Path() / "run";
    std::filesystem::create_directory(run.Directory);
    std::size_t calls = 0;
    const ChildResult result = RunChildTraced(run, [&](const SystemCall&) {
      ++calls;
      return 0;
    });
    return result.ExitCode == 0 && calls > 0;
  }();
  return available;
}

ChildResult RunChildTraced(const ChildRun& run, const SystemCallHook& hook) {
  Launch launch = Prepare(run, true);
  return CollectResult(launch, Trace(Start(run, launch, true), hook));
}

bool FailingCallsAvailable() {
#if defined(__x86_64__)
  return TracingAvailable();
#else
  return false;
#endif
}

ChildResult RunChildFailingCalls(const ChildRun& run, const SystemCallHook& fail) {
  Launch launch = Prepare(run, true);
  return CollectResult(launch, Trace(Start(run, launch, true), fail, Answer::kError));
}

bool HoldAtSystemCall(pid_t pid, long number, const std::function<void()>& while_held) {
  if (::ptrace(PTRACE_SEIZE, pid, nullptr, PTRACE_O_TRACESYSGOOD) != 0) return false;
  ::ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr);
  long deliver = 0;
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, __WALL) < 0 || !WIFSTOPPED(status)) return false;
    const int stop = WSTOPSIG(status);
    SystemCall call;
    if (stop == (SIGTRAP | 0x80) && EntryOf(pid, &call) &&
        call.Number == static_cast<std::uint64_t>(number)) {
      while_held();
      ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
      return true;
    }
    // The interrupt's own stop and system-call stops go on; a signal is handed on.
    deliver = stop == (SIGTRAP | 0x80) || status >> 16 == PTRACE_EVENT_STOP ? 0 : stop;
    ::ptrace(PTRACE_SYSCALL, pid, nullptr, deliver);
  }
}

TemporaryDirectory::TemporaryDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tolvane-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path CopyOfProgram(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  const fs::path copy = dir / "tolvane";
  fs::copy_file(TOLVANE_BINARY, copy, fs::copy_options::overwrite_existing);
  fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  return copy;
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  // Streaming the buffer turns a failed read into a flag, where an iterator would throw:
  // a /proc file whose process ends after the open fails its read with ESRCH.
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::optional<ProcessStat> StatOf(pid_t pid) {
  const std::string stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
  // pid (name) state ppid pgrp ...: the name may hold blanks and parentheses.
  const std::size_t after_name = stat.rfind(')');
  if (after_name == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(after_name + 1));
  ProcessStat found;
  pid_t parent = 0;
  if (!(fields >> found.State >> parent >> found.Group)) return std::nullopt;
  return found;
}

bool GroupAlive(pid_t group) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::optional<ProcessStat> stat = StatOf(std::stoi(name));
    if (stat && stat->Group == group && stat->State != 'Z' && stat->State != 'X') return true;
  }
  return false;
}

}  // namespace tolvane::testing
