// The console on POSIX: the terminal's settings are saved at the start and put back at the end,
// typed-ahead input is discarded with tcflush, and the signals a terminal or a closed pipe would
// send are ignored so that every run reaches its normal end with exit code 0.
#include "platform/console_io.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace tovak::platform {
namespace {

struct TerminalState {
  bool saved = false;
  struct termios settings = {};
};

TerminalState& Terminal() {
  static TerminalState state;
  return state;
}

}  // namespace

void ConsoleOpen() {
  // Interrupt and quit keys, a hang-up and a reader that went away must not end a run. SIGTTOU is
  // ignored too: a run started in the background would otherwise stop at tcsetattr or tcflush.
  // A file size limit (ulimit -f) must not end one either: the write fails instead, as on a full
  // disk, and the run takes its error path.
  for (int signal_number : {SIGINT, SIGQUIT, SIGHUP, SIGPIPE, SIGTTOU, SIGXFSZ}) {
    signal(signal_number, SIG_IGN);
  }
  TerminalState& terminal = Terminal();
  if (tcgetattr(STDIN_FILENO, &terminal.settings) != 0) return;  // not a terminal
  terminal.saved = true;
  // The run's modes: canonical line input with echo, processed output.
  struct termios run = terminal.settings;
  run.c_lflag |= ICANON | ECHO;
  run.c_oflag |= OPOST;
  if (run.c_lflag != terminal.settings.c_lflag || run.c_oflag != terminal.settings.c_oflag) {
    tcsetattr(STDIN_FILENO, TCSANOW, &run);
  }
}

namespace {

int32_t WriteAll(int fd, const char* bytes, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t w = write(fd, bytes + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  return done > INT32_MAX ? INT32_MAX : static_cast<int32_t>(done);
}

}  // namespace

int32_t ConsoleWriteBytes(const char* bytes, size_t n) { return WriteAll(STDOUT_FILENO, bytes, n); }

int32_t ConsoleWriteErrorBytes(const char* bytes, size_t n) {
  return WriteAll(STDERR_FILENO, bytes, n);
}

bool ErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool KeepsBoardConsole() { return false; }

bool ConsoleFlushInput() { return tcflush(STDIN_FILENO, TCIFLUSH) == 0; }

void ConsoleRestore() {
  TerminalState& terminal = Terminal();
  if (terminal.saved) tcsetattr(STDIN_FILENO, TCSANOW, &terminal.settings);
  close(STDERR_FILENO);
  close(STDIN_FILENO);
  close(STDOUT_FILENO);
}

bool OutputTakesUtf8() {
  // The locale as the C library picks it: the first of these that is set and not empty. Asked
  // of the environment, not of setlocale: a static program has no locale data of its own.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string text(value);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text.find("utf-8") != std::string::npos || text.find("utf8") != std::string::npos;
  }
  return false;
}

}  // namespace tovak::platform
