// tovak-board-fuzz: runs the posting program on damaged boards laid from seeds, with the board
// writing beside some runs, and holds every run to the oracle's rules. Workers are processes of
// their own, each with one case folder on a memory-backed file system.
//
//   tovak-board-fuzz --program build/release/tovak [--seeds FIRST:COUNT] [--seconds N] [--jobs N]
//   tovak-board-fuzz --program build/windows64/Tovak.exe --wine /usr/lib/wine/wine64 ...
//   tovak-board-fuzz --program build/release/tovak --seed N      (replays one seed, keeps its
//   board; with --lay-only, lays it and keeps it as it was before the run)
//
// The rows of the regression table run first. Exits 1 when a run broke a rule, unless the seed is
// an open row of the table.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/board_fuzz/case_runner.h"
#include "tests/e2e/board_fuzz/regressions.h"

namespace {

namespace fs = std::filesystem;
using tovak::board_fuzz::CaseReport;
using tovak::board_fuzz::Describe;
using tovak::board_fuzz::kRegressions;
using tovak::board_fuzz::Program;
using tovak::board_fuzz::RegressionOf;
using tovak::board_fuzz::RunCase;

struct Options {
  Program program;
  uint64_t first = 1;
  uint64_t count = 1000;
  double seconds = 0;  // 0: no time budget
  int jobs = 2;
  std::string dir;
  bool one_seed = false;
  bool lay_only = false;  // print each seed's case without running it
};

void Say(const std::string& text) {
  // One write per report, so the workers' reports do not interleave.
  if (write(1, text.data(), text.size()) < 0) return;
}

// Runs the worker's share of the seeds; returns how many runs broke a rule unexpectedly.
int Worker(const Options& options, int index, const std::string& count_file) {
  const auto start = std::chrono::steady_clock::now();
  const std::string root = options.dir + "/w" + std::to_string(index);
  const bool windows = options.program.windows();
  std::vector<uint64_t> seeds;
  if (index == 0) {
    for (const auto& row : kRegressions) {
      if (RegressionOf(row.seed, windows) == &row) seeds.push_back(row.seed);
    }
  }
  int failures = 0;
  uint64_t runs = 0;
  uint64_t posted = 0;
  uint64_t errors = 0;
  const auto out_of_time = [&] {
    return options.seconds > 0 &&
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >=
               options.seconds;
  };
  const auto run = [&](uint64_t seed) {
    CaseReport report;
    try {
      report = RunCase(options.program, seed, root + "/c", false);
    } catch (const std::exception& e) {
      report.seed = seed;
      report.broken.push_back(std::string("the harness itself: ") + e.what());
    }
    ++runs;
    if (report.closing.starts_with("Message successfully posted.")) ++posted;
    if (report.closing.starts_with("An error has occurred.")) ++errors;
    if (report.broken.empty()) return;
    const auto* row = RegressionOf(seed, windows);
    if (row != nullptr && row->open) {
      Say("known open, " + std::string(row->note) + ": " + Describe(report));
      return;
    }
    if (tovak::board_fuzz::AllOpenRules(report.broken)) {
      Say("known open rule: " + Describe(report));
      return;
    }
    ++failures;
    // The row that keeps the seed in the regression table.
    Say("FAILED " + Describe(report) + "  row: {" + std::to_string(seed) +
        ", Build::" + (windows ? "kWindows" : "kNative") + ", true, \"" +
        report.broken.front().substr(0, report.broken.front().find(':')) + "\"},\n");
  };
  for (uint64_t seed : seeds) run(seed);
  for (uint64_t i = static_cast<uint64_t>(index); i < options.count && !out_of_time();
       i += static_cast<uint64_t>(options.jobs)) {
    run(options.first + i);
  }
  std::ofstream(count_file) << runs << " " << posted << " " << errors << "\n";
  return failures;
}

int Usage() {
  std::fprintf(stderr,
               "usage: tovak-board-fuzz --program PATH [--wine LOADER] [--seeds FIRST:COUNT]\n"
               "                        [--seconds N] [--jobs N] [--dir DIR] [--lay-only]\n"
               "       tovak-board-fuzz --program PATH [--wine LOADER] --seed N\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (arg == "--program") {
      options.program.path = fs::absolute(value()).string();
    } else if (arg == "--wine") {
      options.program.wine = value();
    } else if (arg == "--seeds") {
      const std::string v = value();
      const size_t colon = v.find(':');
      if (colon == std::string::npos) return Usage();
      options.first = std::stoull(v.substr(0, colon));
      options.count = std::stoull(v.substr(colon + 1));
    } else if (arg == "--seed") {
      options.first = std::stoull(value());
      options.count = 1;
      options.one_seed = true;
    } else if (arg == "--seconds") {
      options.seconds = std::stod(value());
    } else if (arg == "--jobs") {
      options.jobs = std::max(1, std::stoi(value()));
    } else if (arg == "--lay-only") {
      options.lay_only = true;
    } else if (arg == "--dir") {
      options.dir = value();
    } else {
      return Usage();
    }
  }
  if (options.program.path.empty()) return Usage();
  if (options.dir.empty()) options.dir = "/dev/shm/tvkfz" + std::to_string(getpid());
  fs::create_directories(options.dir);

  if (options.lay_only) {
    for (uint64_t i = 0; i < options.count; ++i) {
      Say(Describe(tovak::board_fuzz::LayCase(options.first + i, options.dir + "/c",
                                              options.program.windows(), options.one_seed)));
    }
    // One seed's board is kept, to be looked at as it was before its run.
    if (options.one_seed) {
      Say("  the board is in " + options.dir + "/c\n");
    } else {
      fs::remove_all(options.dir);
    }
    return 0;
  }
  if (options.one_seed) {
    const std::string root = options.dir + "/c";
    const CaseReport report = RunCase(options.program, options.first, root, true);
    Say(Describe(report) + "  the board stays in " + root + "\n");
    return report.broken.empty() ? 0 : 1;
  }

  const auto start = std::chrono::steady_clock::now();
  std::vector<pid_t> workers;
  for (int j = 0; j < options.jobs; ++j) {
    const pid_t pid = fork();
    if (pid == 0) {
      _exit(std::min(Worker(options, j, options.dir + "/w" + std::to_string(j) + ".count"), 100));
    }
    workers.push_back(pid);
  }
  int failures = 0;
  for (pid_t pid : workers) {
    int status = 0;
    waitpid(pid, &status, 0);
    failures += WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  }
  uint64_t runs = 0;
  uint64_t posted = 0;
  uint64_t errors = 0;
  for (int j = 0; j < options.jobs; ++j) {
    std::ifstream in(options.dir + "/w" + std::to_string(j) + ".count");
    uint64_t n = 0;
    uint64_t p = 0;
    uint64_t e = 0;
    if (in >> n >> p >> e) {
      runs += n;
      posted += p;
      errors += e;
    }
  }
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::error_code ec;
  fs::remove_all(options.dir, ec);
  std::printf(
      "board fuzz: %llu runs in %.0f s (%.1f runs/s, %d jobs; %llu posted, %llu \"An error has "
      "occurred.\", the rest refused), %d broke a rule\n",
      static_cast<unsigned long long>(runs), elapsed, static_cast<double>(runs) / elapsed,
      options.jobs, static_cast<unsigned long long>(posted),
      static_cast<unsigned long long>(errors), failures);
  return failures == 0 ? 0 : 1;
}
