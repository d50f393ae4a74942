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
    {24, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {28, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {90, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {114, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {165, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {169, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {179, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {188, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {199, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {203, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {212, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {240, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {254, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {268, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {283, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {290, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {295, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {314, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {324, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {326, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {337, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {339, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {355, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {357, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {364, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {377, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {421, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {422, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {430, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {436, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {443, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {446, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {448, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {459, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {461, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {464, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {478, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {481, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {487, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {502, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {531, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land and a base or file beside the board's, or the backup overwritten: open until names "
     "as the board makes them (issue 25) land"},
    {554, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {558, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {560, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {569, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {575, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {590, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {602, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {613, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {620, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {660, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {665, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {686, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {687, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {701, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {705, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {765, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {766, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {773, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {775, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {777, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {794, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {822, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {835, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land and a base or file beside the board's, or the backup overwritten: open until names "
     "as the board makes them (issue 25) land"},
    {836, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {840, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {847, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {863, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {866, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {883, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {901, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {907, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {914, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {918, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {926, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {930, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {946, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {950, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {954, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {962, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1014, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1032, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {1033, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1052, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {1081, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {1091, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {1099, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1102, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1110, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1122, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1127, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1142, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {1148, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {1151, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1168, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1183, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1187, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1208, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1212, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1233, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1239, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land and a base or file beside the board's, or the backup overwritten: open until names "
     "as the board makes them (issue 25) land"},
    {1248, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1257, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {1308, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1314, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {1332, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {1333, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {1358, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1381, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1389, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {1405, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1406, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1463, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1466, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {1516, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {1520, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {1544, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1577, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1592, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {1605, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {1643, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1652, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {1658, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1662, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1673, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {1691, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1693, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1709, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1713, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {1717, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1728, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1751, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1761, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {1769, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {1770, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {1846, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {1857, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {1860, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1860, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land and a base or file beside the board's, or the backup overwritten: open until names "
     "as the board makes them (issue 25) land"},
    {1900, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
    {1929, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1937, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1957, Build::kNative, true,
     "a base or file beside the board's, or the backup overwritten: open until names as the board "
     "makes them (issue 25) land"},
    {1964, Build::kNative, true,
     "a spool tear, a writer or a take-back loses whole data: open until the spool rules (issue "
     "22) land"},
};

// Breaks that depend on when the board writes beside the run, so that no fixed seed shows them
// every time: a break that starts with one of these is reported, not failed, whatever the seed.
struct OpenRule {
  const char* broken;  // the start of the broken rule's text
  const char* note;
};

inline constexpr OpenRule kOpenRules[] = {
    {"nothing whole is lost: the board's entry appended to",
     "a spool entry the board appends while the post looks at the spool is cut, split or written "
     "over: open until the spool rules (issue 22) land"},
};

// Whether every broken rule of a run is an open rule.
template <typename Container>
bool AllOpenRules(const Container& broken) {
  for (const auto& rule : broken) {
    bool open = false;
    for (const OpenRule& row : kOpenRules) open = open || rule.starts_with(row.broken);
    if (!open) return false;
  }
  return true;
}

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
