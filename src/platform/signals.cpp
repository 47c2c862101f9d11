#include "platform/signals.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/temporary_files.h"

namespace tolvane {
namespace {

// Only what the signal handlers need lives here; everything is written before a
// handler can see it armed.
volatile std::sig_atomic_t break_requested = 0;   // NOLINT: written by the signal handler
volatile std::sig_atomic_t restore_armed = 0;     // NOLINT
volatile std::sig_atomic_t restore_settings = 0;  // NOLINT
volatile std::sig_atomic_t redraw_requested = 0;  // NOLINT
std::array<char, 1024> restore_bytes{};           // NOLINT
std::size_t restore_length = 0;                   // NOLINT
struct termios restore_termios {};                // NOLINT
std::array<char, 1024> resume_bytes{};            // NOLINT
std::size_t resume_length = 0;                    // NOLINT
bool resume_settings = false;                     // NOLINT
struct termios resume_termios {};                 // NOLINT

// The signals whose default action ends the process, but SIGINT (Ctrl-C), SIGPIPE and
// SIGXFSZ (ignored), and the real-time ones, which are added where they are used.
constexpr std::array<int, 19> kEndingSignals = {
    SIGHUP,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2,
    SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,  SIGPWR,  SIGSYS};

void AddEndingSignals(sigset_t* set) {
  for (const int signal : kEndingSignals) sigaddset(set, signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(set, signal);
}

extern "C" void OnBreak(int /*signal*/) {
  break_requested = 1;
}

// Async-signal-safe: write and tcsetattr only.
void WriteAll(const char* bytes, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

void GiveTerminalBack() {
  WriteAll(restore_bytes.data(), restore_length);
  if (restore_settings != 0) ::tcsetattr(STDOUT_FILENO, TCSANOW, &restore_termios);
}

// Installed with SA_RESETHAND: the signal, raised again, meets its default action as
// soon as this handler returns.
extern "C" void OnEndingSignal(int signal) {
  RestoreTerminalNow();
  RemoveTemporaryFiles();
  (void)std::raise(signal);
}

// Installs `handler` unless the program was started with the signal ignored.
void InstallUnlessIgnored(int signal, void (*handler)(int), int flags, const sigset_t* mask) {
  struct sigaction current {};
  if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = *mask;
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

void Install(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

void SetStopSignalMask(int how) {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(how, &stop, nullptr);  // NOLINT(concurrency-mt-unsafe): one thread
}

void InstallStopHandler();

// The shell shows its prompt on the terminal as it was; `fg` brings the screen back.
// Ending signals wait until this handler is done (its mask), and then find the
// terminal taken over again, as they expect.
extern "C" void OnStop(int /*signal*/) {
  const int saved_errno = errno;
  const bool taken = restore_armed != 0;
  if (taken) GiveTerminalBack();
  Install(SIGTSTP, SIG_DFL, 0);
  SetStopSignalMask(SIG_UNBLOCK);
  (void)std::raise(SIGTSTP);  // stops here until SIGCONT
  SetStopSignalMask(SIG_BLOCK);
  InstallStopHandler();
  if (taken && restore_armed != 0) {
    WriteAll(resume_bytes.data(), resume_length);
    if (resume_settings) ::tcsetattr(STDOUT_FILENO, TCSANOW, &resume_termios);
    redraw_requested = 1;
  }
  errno = saved_errno;
}

void InstallStopHandler() {
  sigset_t mask;
  sigemptyset(&mask);
  AddEndingSignals(&mask);
  // Interrupted system calls go on by themselves; a wait is cut short and resumed.
  InstallUnlessIgnored(SIGTSTP, OnStop, SA_RESTART, &mask);
}

void InstallEndingHandlers() {
  sigset_t mask;
  sigemptyset(&mask);
  // One ending signal at a time: the terminal is given back once.
  AddEndingSignals(&mask);
  sigaddset(&mask, SIGTSTP);
  for (const int signal : kEndingSignals) {
    InstallUnlessIgnored(signal, OnEndingSignal, SA_RESETHAND, &mask);
  }
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    InstallUnlessIgnored(signal, OnEndingSignal, SA_RESETHAND, &mask);
  }
}

}  // namespace

void InstallSignalHandlers() {
  // No SA_RESTART: a blocking read returns so the break is seen.
  Install(SIGINT, OnBreak, 0);
  Install(SIGPIPE, SIG_IGN, 0);
  Install(SIGXFSZ, SIG_IGN, 0);
  InstallEndingHandlers();
  InstallStopHandler();
}

bool BreakRequested() {
  return break_requested != 0;
}

bool TakeBreakRequest() {
  const bool was = break_requested != 0;
  break_requested = 0;
  return was;
}

void ArmTerminalRestore(std::string_view bytes, const struct termios* settings) {
  const EndSignalsHeld held;
  restore_armed = 0;
  restore_length = std::min(bytes.size(), restore_bytes.size());
  std::copy_n(bytes.begin(), restore_length, restore_bytes.begin());
  restore_settings = settings != nullptr ? 1 : 0;
  if (settings != nullptr) restore_termios = *settings;
  restore_armed = 1;
}

void ArmTerminalResume(std::string_view bytes, const struct termios* settings) {
  const EndSignalsHeld held;
  resume_length = std::min(bytes.size(), resume_bytes.size());
  std::copy_n(bytes.begin(), resume_length, resume_bytes.begin());
  resume_settings = settings != nullptr;
  if (settings != nullptr) resume_termios = *settings;
}

void DisarmTerminalRestore() {
  restore_armed = 0;
}

void RestoreTerminalNow() {
  if (restore_armed == 0) return;
  restore_armed = 0;
  GiveTerminalBack();
}

bool TakeRedrawRequest() {
  const bool was = redraw_requested != 0;
  redraw_requested = 0;
  return was;
}

EndSignalsHeld::EndSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  AddEndingSignals(&held);
  sigaddset(&held, SIGTSTP);
  sigprocmask(SIG_BLOCK, &held, &previous_);  // NOLINT(concurrency-mt-unsafe): one thread
}

EndSignalsHeld::~EndSignalsHeld() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);  // NOLINT(concurrency-mt-unsafe): one thread
}

}  // namespace tolvane
