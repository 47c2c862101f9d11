#include "platform/signals.h"

#include <csignal>

namespace tolvane {
namespace {

volatile std::sig_atomic_t break_requested = 0;  // NOLINT: written by the signal handler

extern "C" void OnBreak(int /*signal*/) {
  break_requested = 1;
}

}  // namespace

void InstallBreakHandler() {
  struct sigaction action {};
  action.sa_handler = OnBreak;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking read returns so the break is seen
  sigaction(SIGINT, &action, nullptr);
}

void IgnoreFileSizeSignal() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGXFSZ, &action, nullptr);
}

bool BreakRequested() {
  return break_requested != 0;
}

bool TakeBreakRequest() {
  const bool was = break_requested != 0;
  break_requested = 0;
  return was;
}

}  // namespace tolvane
