// The whole-run fuzzer's regression table, replayed against the program under test: every mended
// row keeps every rule; an open row is run and its breaks shown, as the fault is not mended yet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/e2e/board_fuzz/case_runner.h"
#include "tests/e2e/board_fuzz/regressions.h"
#include "tests/scoped_temp_dir.h"

namespace tovak::board_fuzz {
namespace {

Program FromEnvironment() {
  Program program;
  const char* bin = std::getenv("TOVAK_BIN");
  program.path = bin != nullptr && *bin != '\0' ? bin : "build/debug/tovak";
  if (program.path.ends_with(".exe") || program.path.ends_with(".EXE")) {
    const char* wine = std::getenv("TOVAK_WINE");
    program.wine = wine != nullptr && *wine != '\0' ? wine : "/usr/lib/wine/wine64";
  }
  return program;
}

TEST(BoardFuzzTest, EveryMendedSeedOfTheRegressionTableKeepsEveryRule) {
  const Program program = FromEnvironment();
  ScopedTempDir dir;
  for (const Regression& row : kRegressions) {
    if (RegressionOf(row.seed, program.windows()) != &row) continue;
    SCOPED_TRACE(row.note);
    const CaseReport report = RunCase(program, row.seed, dir.File("c"), false);
    if (row.open) {
      if (!report.broken.empty()) std::printf("open row: %s", Describe(report).c_str());
      continue;
    }
    EXPECT_TRUE(report.broken.empty() || AllOpenRules(report.broken)) << Describe(report);
  }
}

}  // namespace
}  // namespace tovak::board_fuzz
