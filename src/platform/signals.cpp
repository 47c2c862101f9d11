#include "platform/signals.h"

#include <unistd.h>

#include <algorithm>
#include <array>

namespace tolvane {
namespace {

// Only what the signal handlers need lives here; everything is written before a
// handler can see it armed.
volatile std::sig_atomic_t break_requested = 0;   // NOLINT: written by the signal handler
volatile std::sig_atomic_t restore_armed = 0;     // NOLINT
volatile std::sig_atomic_t restore_settings = 0;  // NOLINT
std::array<char, 1024> restore_bytes{};           // NOLINT
std::size_t restore_length = 0;                   // NOLINT
struct termios restore_termios {};                // NOLINT

constexpr std::array<int, 2> kEndSignals = {SIGTERM, SIGHUP};
constexpr std::array<int, 6> kCrashSignals = {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalExitBase = 128;

extern "C" void OnBreak(int /*signal*/) {
  break_requested = 1;
}

// Async-signal-safe: write and tcsetattr only.
void RestoreTerminalNow() {
  if (restore_armed == 0) return;
  restore_armed = 0;
  std::size_t done = 0;
  while (done < restore_length) {
    const ssize_t n = ::write(STDOUT_FILENO, restore_bytes.data() + done, restore_length - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (restore_settings != 0) ::tcsetattr(STDOUT_FILENO, TCSANOW, &restore_termios);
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

void DisarmTerminalRestore() {
  restore_armed = 0;
}

void InstallEndSignalHandlers() {
  for (const int signal : kEndSignals) Install(signal, OnEndSignal, 0);
  for (const int signal : kCrashSignals) Install(signal, OnCrashSignal, SA_RESETHAND);
}

EndSignalsHeld::EndSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : kEndSignals) sigaddset(&held, signal);
  sigaddset(&held, SIGQUIT);
  sigprocmask(SIG_BLOCK, &held, &previous_);  // NOLINT(concurrency-mt-unsafe): one thread
}

EndSignalsHeld::~EndSignalsHeld() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);  // NOLINT(concurrency-mt-unsafe): one thread
}

}  // namespace tolvane
