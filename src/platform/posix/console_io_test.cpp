// The POSIX console in child processes: what reaches standard output, the exit code, signals that
// must not end a run, and the terminal put back as it was found with typed-ahead input discarded.
#include "platform/console_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/process.h"

namespace tovak::platform {
namespace {

struct ChildResult {
  int status = -1;
  std::string output;
};

// Runs `body` in a child whose standard input is `stdin_fd` and whose standard output goes to a
// pipe read here; `body` ends the child itself. With `close_reader` the pipe has no reader at all.
ChildResult RunChild(int stdin_fd, const std::function<void()>& body, bool close_reader = false) {
  ChildResult result;
  int out[2];
  if (pipe(out) != 0) return result;
  // Closed before the child starts: closed after, the child could write while a reader is left.
  if (close_reader) close(out[0]);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(stdin_fd, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    if (!close_reader) close(out[0]);
    close(out[1]);
    body();
    _exit(99);  // the body did not end the process itself
  }
  close(out[1]);
  if (!close_reader) {
    char buffer[65536];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
      result.output.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
  }
  waitpid(pid, &result.status, 0);
  return result;
}

bool ExitedWithZero(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

class DevNull {
 public:
  DevNull() : fd_(open("/dev/null", O_RDONLY)) {}
  ~DevNull() { close(fd_); }
  int fd() const { return fd_; }

 private:
  int fd_;
};

TEST(PosixConsoleTest, WritesEveryByteAndEndsWithExitCodeZero) {
  DevNull null_input;
  // More than a pipe holds at once, so the write cannot finish in one call.
  std::string big(1 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + 1);
  const ChildResult r = RunChild(null_input.fd(), [&big] {
    ConsoleOpen();
    if (ConsoleWriteBytes(big.data(), big.size()) != static_cast<int32_t>(big.size())) _exit(1);
    // Input from a file is no terminal: nothing to flush.
    ConsoleWriteBytes(ConsoleFlushInput() ? "T" : "F", 1);
    ConsoleWriteBytes("\r\n", 2);
    ConsoleRestore();
    ExitProcessWith(0);
  });
  EXPECT_TRUE(ExitedWithZero(r.status)) << r.status;
  EXPECT_EQ(r.output.size(), big.size() + 3);
  EXPECT_TRUE(r.output == big + "F\r\n");
}

TEST(PosixConsoleTest, InterruptsHangUpsAndLostReadersDoNotEndARun) {
  DevNull null_input;
  const ChildResult r = RunChild(
      null_input.fd(),
      [] {
        ConsoleOpen();
        for (int s : {SIGINT, SIGQUIT, SIGHUP, SIGTTOU}) raise(s);
        // Nobody reads the pipe: the write fails instead of killing the process.
        if (ConsoleWriteBytes("lost\r\n", 6) != 0) _exit(1);
        ConsoleRestore();
        ExitProcessWith(0);
      },
      /*close_reader=*/true);
  EXPECT_TRUE(ExitedWithZero(r.status)) << r.status;
}

TEST(PosixConsoleTest, TerminalSettingsComeBackAndTypedAheadInputIsDropped) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  const int terminal = master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0
                           ? open(ptsname(master), O_RDWR | O_NOCTTY)
                           : -1;
  if (terminal < 0) {
    if (master >= 0) close(master);
    GTEST_SKIP() << "no pseudo-terminals here";
  }

  // The terminal as a full-screen program might leave it: no line editing, no echo.
  struct termios raw;
  ASSERT_EQ(tcgetattr(terminal, &raw), 0);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  ASSERT_EQ(tcsetattr(terminal, TCSANOW, &raw), 0);
  ASSERT_EQ(tcgetattr(terminal, &raw), 0);

  ASSERT_EQ(write(master, "typed ahead", 11), 11);
  int pending = 0;
  for (int i = 0; i < 200 && pending == 0; ++i) {
    ioctl(terminal, FIONREAD, &pending);
    if (pending == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GT(pending, 0);

  const ChildResult r = RunChild(terminal, [] {
    ConsoleOpen();
    struct termios during;
    tcgetattr(STDIN_FILENO, &during);
    const bool line_mode = (during.c_lflag & ICANON) != 0 && (during.c_lflag & ECHO) != 0;
    ConsoleWriteBytes(line_mode ? "L" : "-", 1);
    ConsoleWriteBytes(ConsoleFlushInput() ? "T" : "F", 1);
    ConsoleRestore();
    ExitProcessWith(0);
  });
  EXPECT_TRUE(ExitedWithZero(r.status)) << r.status;
  EXPECT_EQ(r.output, "LT");

  struct termios after;
  ASSERT_EQ(tcgetattr(terminal, &after), 0);
  EXPECT_EQ(after.c_lflag, raw.c_lflag);
  EXPECT_EQ(after.c_iflag, raw.c_iflag);
  EXPECT_EQ(after.c_oflag, raw.c_oflag);
  ioctl(terminal, FIONREAD, &pending);
  EXPECT_EQ(pending, 0);
  close(terminal);
  close(master);
}

}  // namespace
}  // namespace tovak::platform
