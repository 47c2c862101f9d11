#include "platform/signals.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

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

constexpr std::array<int, 2> kEndSignals = {SIGTERM, SIGHUP};
constexpr std::array<int, 6> kCrashSignals = {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalExitBase = 128;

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

void RestoreTerminalNow() {
  if (restore_armed == 0) return;
  restore_armed = 0;
  GiveTerminalBack();
}

extern "C" void OnEndSignal(int signal) {
  RestoreTerminalNow();
  ::_exit(kSignalExitBase + signal);
}

// Installed with SA_RESETHAND: the raised signal meets the default action.
extern "C" void OnCrashSignal(int signal) {
  RestoreTerminalNow();
  (void)std::raise(signal);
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
  struct sigaction action {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&action.sa_mask, signal);
  // Interrupted system calls go on by themselves; a wait is cut short and resumed.
  action.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &action, nullptr);
}

}  // namespace

void InstallBreakHandler() {
  // No SA_RESTART: a blocking read returns so the break is seen.
  Install(SIGINT, OnBreak, 0);
}

void IgnoreFileSizeSignal() {
  Install(SIGXFSZ, SIG_IGN, 0);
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

void InstallEndSignalHandlers() {
  for (const int signal : kEndSignals) Install(signal, OnEndSignal, 0);
  for (const int signal : kCrashSignals) Install(signal, OnCrashSignal, SA_RESETHAND);
  // A stop signal that the shell told this program to ignore stays ignored.
  struct sigaction current {};
  if (sigaction(SIGTSTP, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
    InstallStopHandler();
  }
}

bool TakeRedrawRequest() {
  const bool was = redraw_requested != 0;
  redraw_requested = 0;
  return was;
}

EndSignalsHeld::EndSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : kEndSignals) sigaddset(&held, signal);
  sigaddset(&held, SIGQUIT);
  sigaddset(&held, SIGTSTP);
  sigprocmask(SIG_BLOCK, &held, &previous_);  // NOLINT(concurrency-mt-unsafe): one thread
}

EndSignalsHeld::~EndSignalsHeld() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);  // NOLINT(concurrency-mt-unsafe): one thread
}

}  // namespace tolvane
