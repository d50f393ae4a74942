// tovak-wine-run: starts a Windows program under wine the way the end-to-end suite does, starting
// it again while wine never got it running; scripts/test.sh runs the Windows unit tests with it.
//   tovak-wine-run SIGN LOADER PROGRAM [ARGUMENT...]
// SIGN is text the program always prints once it runs (the test program's "[==========]
// Running"). The program's standard output and error go to a file rather than a pipe, since
// wine's helper processes keep a pipe open after the program ends; the last run's are then
// copied to standard output. The exit status is the last run's.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/wine_launch.h"

namespace {

struct Run {
  std::string output;
  int exit_code = -1;
};

Run RunOnce(const std::vector<std::string>& argv) {
  Run run;
  char path[] = "/tmp/tovak-wine-run.XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return run;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fd, 1);
    dup2(fd, 2);
    close(fd);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(fd);
  if (pid > 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  run.output = text.str();
  unlink(path);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: tovak-wine-run SIGN LOADER PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  const std::string sign = argv[1];
  const std::vector<std::string> command(argv + 2, argv + argc);
  const Run run = tovak::StartAgainWhileNeverStarted(
      RunOnce(command), [&] { return RunOnce(command); },
      [&](const Run& r) { return r.output.find(sign) != std::string::npos; }, command[1]);
  std::cout << run.output << std::flush;
  return run.exit_code;
}
