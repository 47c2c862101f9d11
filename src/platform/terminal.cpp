#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/signals.h"

namespace tolvane {
namespace {

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // a closed or full output is not worth ending the run for
    }
  }
}

}  // namespace

bool PosixTerminal::OutputIsTerminal() {
  return ::isatty(STDOUT_FILENO) == 1;
}

std::optional<TerminalSize> PosixTerminal::Size() {
  struct winsize ws {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) {
    return std::nullopt;
  }
  return TerminalSize{ws.ws_col, ws.ws_row};
}

void PosixTerminal::WriteOut(std::string_view bytes) {
  WriteAll(STDOUT_FILENO, bytes);
}
void PosixTerminal::WriteErr(std::string_view bytes) {
  WriteAll(STDERR_FILENO, bytes);
}
bool PosixTerminal::TakeBreak() {
  return TakeBreakRequest();
}

void PosixTerminal::DiscardInput() {
  if (::isatty(STDIN_FILENO) == 1) ::tcflush(STDIN_FILENO, TCIFLUSH);
}

std::optional<struct termios> PosixTerminal::Settings() {
  struct termios settings {};
  if (::tcgetattr(STDOUT_FILENO, &settings) != 0) return std::nullopt;
  return settings;
}

void PosixTerminal::SetSettings(const struct termios& settings) {
  ::tcsetattr(STDOUT_FILENO, TCSANOW, &settings);
}

}  // namespace tolvane
