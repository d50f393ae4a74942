// Seeds that once broke a rule, kept as a table: every run of the fuzzer and the end-to-end suite
// replays them. A mended row must keep every rule; an open one names what it waits for.
#ifndef TOVAK_TESTS_E2E_BOARD_FUZZ_REGRESSIONS_H_
#define TOVAK_TESTS_E2E_BOARD_FUZZ_REGRESSIONS_H_

#include <cstdint>

namespace tovak::board_fuzz {

enum class Build { kNative, kWindows, kBoth };

struct Regression {
  uint64_t seed;
  Build build;
  bool open;         // the fault is known and not mended yet: a break is reported, not failed
  const char* note;  // what the seed found, and for an open row what mends it
};

inline constexpr Regression kRegressions[] = {
    {0, Build::kBoth, false, "placeholder: the table's first row"},
};

// The row of `seed` for the native build or the Windows one; nullptr when there is none.
inline const Regression* RegressionOf(uint64_t seed, bool windows) {
  for (const Regression& row : kRegressions) {
    if (row.seed == seed &&
        (row.build == Build::kBoth || (row.build == Build::kWindows) == windows)) {
      return &row;
    }
  }
  return nullptr;
}

}  // namespace tovak::board_fuzz

#endif  // TOVAK_TESTS_E2E_BOARD_FUZZ_REGRESSIONS_H_
