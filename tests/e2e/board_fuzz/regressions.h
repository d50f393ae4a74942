// Seeds that once broke a rule, kept as a table: every run of the fuzzer and the end-to-end suite
// replays them. A mended row must keep every rule; an open one names what it waits for.
#ifndef TOVAK_TESTS_E2E_BOARD_FUZZ_REGRESSIONS_H_
#define TOVAK_TESTS_E2E_BOARD_FUZZ_REGRESSIONS_H_

#include <cstdint>

namespace tovak::board_fuzz {

// Which program a row is replayed against: kNative matches only a run with `windows` false,
// kWindows only one with `windows` true, and kBoth matches either; RegressionOf applies this
// choice.
enum class Build { kNative, kWindows, kBoth };

// One replayed seed. The test replays a row only when RegressionOf returns that very row, so a
// second row with the same seed and a matching build would never run.
struct Regression {
  // Passed to RunCase as the case's seed, so a row replays only while that seed still builds the
  // case it found.
  uint64_t seed;
  // Example: seed 52 is kWindows, so a native run finds no row for it and the test skips it.
  Build build;
  // For an open row the test prints any breaks and moves on. A mended row must end with no breaks,
  // or only breaks that AllOpenRules accepts. Every row in the table is mended at present.
  bool open;         // the fault is known and not mended yet: a break is reported, not failed
  // Handed to SCOPED_TRACE, so a failing row's output carries this text. Rows point at the shared
  // constants below rather than holding text of their own.
  const char* note;  // what the seed found, and for an open row what mends it
};

// What the rows found.
inline constexpr char kSpoolMended[] =
    "whole spool entries cut after an old tear or a stray NUL, a board entry or import lost to the "
    "post's cut or take-back; mended by the spool rules (nothing whole is ever cut)";
// Used only by seed 1761.
inline constexpr char kWriterMidEntry[] =
    "the board holds the spool open in the middle of an entry after an old tear: nothing is cut, "
    "and the post's entry went in between the board's two writes; mended: where the system says "
    "a writer holds a torn spool open, the post waits for it and judges the spool again";
// The most used note. It is the only one also on a Windows row (85); the other Windows rows, 52
// and 95, use kSpoolMended.
inline constexpr char kNamesMended[] =
    "a second base beside the board's (UTF-8 or Windows-1252 /DB), a base at the root of the file "
    "system, or a good SYSPATHS.BAK overwritten by a damaged table; mended by names as the board "
    "makes them";

// Eight native rows use this note, among them both the million-range seeds and the
// two-million-range ones.
inline constexpr char kCopyOnFullDisk[] =
    "a full disk cut the copy between SYSPATHS.CFG and SYSPATHS.BAK short and left the file "
    "copied to torn; mended: the copy writes over the old bytes and puts them back when it fails, "
    "and a backup made anew that cannot be written whole is removed";

// Used only by seed 1000052.
inline constexpr char kTailInsideLastEntry[] =
    "an old tear made the walk step into the last whole entry, and its last bytes (with a stray "
    "NUL byte after them) looked like a header cut short and were cut; mended: an entry of a board "
    "database that starts before the tail and ends inside it forbids the cut";

// Used by seeds 2004464, 2018552 and 2020915.
inline constexpr char kTakeBackOnFullDisk[] =
    "a full disk stopped the take-back of a header written over a torn NUL tail half-way: the "
    "header was gone, yet the run said the message stays and ended 'posted with an error'; "
    "mended: the header cut away, the text is taken back too and the failure says which torn bytes "
    "could not be put back";
// Used by seeds 2001159, 2009837 and 2039511, each found by the long run.
inline constexpr char kSpoolLongRun[] =
    "a whole spool entry cut after a run (found by the long run: after an old tear or a torn tail "
    "the walk stepped into a whole entry, whose last bytes were then cut); mended with the rows "
    "above";

// Not sorted: rows found by the long runs come first, then the small seeds in rising order. Order
// does not change which row RegressionOf finds, because each seed appears only once. Adding a row
// with the same seed and the same build would hide the later one from the replay.
inline constexpr Regression kRegressions[] = {
    {2000505, Build::kNative, false, kCopyOnFullDisk},
    {2001159, Build::kNative, false, kSpoolLongRun},
    {2004464, Build::kNative, false, kTakeBackOnFullDisk},
    {2006077, Build::kNative, false, kCopyOnFullDisk},
    {2009837, Build::kNative, false, kSpoolLongRun},
    {2013070, Build::kNative, false, kCopyOnFullDisk},
    {2014914, Build::kNative, false, kCopyOnFullDisk},
    {2018552, Build::kNative, false, kTakeBackOnFullDisk},
    {2020915, Build::kNative, false, kTakeBackOnFullDisk},
    {1000052, Build::kNative, false, kTailInsideLastEntry},
    {1003659, Build::kNative, false, kCopyOnFullDisk},
    {2030489, Build::kNative, false, kCopyOnFullDisk},
    {2033485, Build::kNative, false, kCopyOnFullDisk},
    {2039511, Build::kNative, false, kSpoolLongRun},
    {1004129, Build::kNative, false, kCopyOnFullDisk},
    {24, Build::kNative, false, kNamesMended},
    {28, Build::kNative, false, kNamesMended},
    {52, Build::kWindows, false, kSpoolMended},
    {85, Build::kWindows, false, kNamesMended},
    {90, Build::kNative, false, kSpoolMended},
    {95, Build::kWindows, false, kSpoolMended},
    {114, Build::kNative, false, kSpoolMended},
    {165, Build::kNative, false, kNamesMended},
    {169, Build::kNative, false, kNamesMended},
    {179, Build::kNative, false, kNamesMended},
    {188, Build::kNative, false, kNamesMended},
    {199, Build::kNative, false, kNamesMended},
    {203, Build::kNative, false, kNamesMended},
    {212, Build::kNative, false, kNamesMended},
    {240, Build::kNative, false, kNamesMended},
    {254, Build::kNative, false, kSpoolMended},
    {268, Build::kNative, false, kNamesMended},
    {283, Build::kNative, false, kNamesMended},
    {290, Build::kNative, false, kSpoolMended},
    {295, Build::kNative, false, kSpoolMended},
    {299, Build::kNative, false, kSpoolMended},
    {314, Build::kNative, false, kNamesMended},
    {324, Build::kNative, false, kSpoolMended},
    {326, Build::kNative, false, kSpoolMended},
    {337, Build::kNative, false, kNamesMended},
    {339, Build::kNative, false, kNamesMended},
    {355, Build::kNative, false, kNamesMended},
    {357, Build::kNative, false, kNamesMended},
    {364, Build::kNative, false, kNamesMended},
    {377, Build::kNative, false, kNamesMended},
    {421, Build::kNative, false, kSpoolMended},
    {422, Build::kNative, false, kSpoolMended},
    {430, Build::kNative, false, kNamesMended},
    {436, Build::kNative, false, kNamesMended},
    {443, Build::kNative, false, kSpoolMended},
    {446, Build::kNative, false, kNamesMended},
    {448, Build::kNative, false, kNamesMended},
    {459, Build::kNative, false, kSpoolMended},
    {461, Build::kNative, false, kSpoolMended},
    {464, Build::kNative, false, kSpoolMended},
    {478, Build::kNative, false, kNamesMended},
    {481, Build::kNative, false, kNamesMended},
    {487, Build::kNative, false, kNamesMended},
    {502, Build::kNative, false, kNamesMended},
    {531, Build::kNative, false, kSpoolMended},
    {554, Build::kNative, false, kSpoolMended},
    {558, Build::kNative, false, kSpoolMended},
    {560, Build::kNative, false, kNamesMended},
    {569, Build::kNative, false, kSpoolMended},
    {575, Build::kNative, false, kNamesMended},
    {590, Build::kNative, false, kNamesMended},
    {602, Build::kNative, false, kNamesMended},
    {613, Build::kNative, false, kNamesMended},
    {620, Build::kNative, false, kSpoolMended},
    {660, Build::kNative, false, kNamesMended},
    {665, Build::kNative, false, kSpoolMended},
    {686, Build::kNative, false, kSpoolMended},
    {687, Build::kNative, false, kNamesMended},
    {701, Build::kNative, false, kSpoolMended},
    {705, Build::kNative, false, kNamesMended},
    {765, Build::kNative, false, kNamesMended},
    {766, Build::kNative, false, kNamesMended},
    {773, Build::kNative, false, kNamesMended},
    {775, Build::kNative, false, kSpoolMended},
    {777, Build::kNative, false, kNamesMended},
    {794, Build::kNative, false, kNamesMended},
    {822, Build::kNative, false, kNamesMended},
    {835, Build::kNative, false, kSpoolMended},
    {836, Build::kNative, false, kNamesMended},
    {840, Build::kNative, false, kNamesMended},
    {847, Build::kNative, false, kSpoolMended},
    {863, Build::kNative, false, kNamesMended},
    {866, Build::kNative, false, kNamesMended},
    {883, Build::kNative, false, kSpoolMended},
    {901, Build::kNative, false, kSpoolMended},
    {907, Build::kNative, false, kNamesMended},
    {914, Build::kNative, false, kSpoolMended},
    {918, Build::kNative, false, kSpoolMended},
    {926, Build::kNative, false, kSpoolMended},
    {930, Build::kNative, false, kNamesMended},
    {946, Build::kNative, false, kNamesMended},
    {950, Build::kNative, false, kNamesMended},
    {954, Build::kNative, false, kNamesMended},
    {962, Build::kNative, false, kNamesMended},
    {1014, Build::kNative, false, kNamesMended},
    {1032, Build::kNative, false, kSpoolMended},
    {1033, Build::kNative, false, kNamesMended},
    {1052, Build::kNative, false, kSpoolMended},
    {1081, Build::kNative, false, kSpoolMended},
    {1091, Build::kNative, false, kSpoolMended},
    {1099, Build::kNative, false, kNamesMended},
    {1102, Build::kNative, false, kNamesMended},
    {1110, Build::kNative, false, kNamesMended},
    {1122, Build::kNative, false, kNamesMended},
    {1127, Build::kNative, false, kNamesMended},
    {1142, Build::kNative, false, kSpoolMended},
    {1148, Build::kNative, false, kSpoolMended},
    {1151, Build::kNative, false, kNamesMended},
    {1168, Build::kNative, false, kNamesMended},
    {1183, Build::kNative, false, kNamesMended},
    {1187, Build::kNative, false, kNamesMended},
    {1208, Build::kNative, false, kNamesMended},
    {1212, Build::kNative, false, kNamesMended},
    {1233, Build::kNative, false, kNamesMended},
    {1239, Build::kNative, false, kSpoolMended},
    {1248, Build::kNative, false, kNamesMended},
    {1257, Build::kNative, false, kSpoolMended},
    {1308, Build::kNative, false, kNamesMended},
    {1314, Build::kNative, false, kSpoolMended},
    {1332, Build::kNative, false, kSpoolMended},
    {1333, Build::kNative, false, kSpoolMended},
    {1358, Build::kNative, false, kNamesMended},
    {1381, Build::kNative, false, kNamesMended},
    {1389, Build::kNative, false, kSpoolMended},
    {1405, Build::kNative, false, kNamesMended},
    {1406, Build::kNative, false, kNamesMended},
    {1407, Build::kNative, false, kSpoolMended},
    {1463, Build::kNative, false, kNamesMended},
    {1466, Build::kNative, false, kSpoolMended},
    {1478, Build::kNative, false, kSpoolMended},
    {1516, Build::kNative, false, kSpoolMended},
    {1520, Build::kNative, false, kSpoolMended},
    {1544, Build::kNative, false, kNamesMended},
    {1577, Build::kNative, false, kNamesMended},
    {1592, Build::kNative, false, kSpoolMended},
    {1605, Build::kNative, false, kSpoolMended},
    {1643, Build::kNative, false, kNamesMended},
    {1652, Build::kNative, false, kSpoolMended},
    {1658, Build::kNative, false, kNamesMended},
    {1662, Build::kNative, false, kNamesMended},
    {1673, Build::kNative, false, kSpoolMended},
    {1691, Build::kNative, false, kNamesMended},
    {1693, Build::kNative, false, kNamesMended},
    {1709, Build::kNative, false, kNamesMended},
    {1713, Build::kNative, false, kSpoolMended},
    {1717, Build::kNative, false, kNamesMended},
    {1728, Build::kNative, false, kNamesMended},
    {1751, Build::kNative, false, kNamesMended},
    {1761, Build::kNative, false, kWriterMidEntry},
    {1769, Build::kNative, false, kSpoolMended},
    {1770, Build::kNative, false, kSpoolMended},
    {1846, Build::kNative, false, kSpoolMended},
    {1857, Build::kNative, false, kSpoolMended},
    {1860, Build::kNative, false, kSpoolMended},
    {1900, Build::kNative, false, kSpoolMended},
    {1929, Build::kNative, false, kNamesMended},
    {1937, Build::kNative, false, kNamesMended},
    {1957, Build::kNative, false, kNamesMended},
    {1964, Build::kNative, false, kSpoolMended},
};

// Breaks that depend on when the board writes beside the run, so that no fixed seed shows them
// every time: a break that starts with one of these is reported, not failed, whatever the seed.
struct OpenRule {
  // Matched with starts_with against each broken-rule text, so it must be the exact start of that
  // text, detail included. With "0 added" in it, a break reporting "2 added" for the same rule is
  // not covered.
  const char* broken;  // the start of the broken rule's text
  // Explains why the break stays open. AllOpenRules does not read it.
  const char* note;
};

// The interleavings where the board's own writing loses the post's; any loss of a board piece
// fails. (The spool is held from the post's look to its flush, so neither an entry of the board's
// nor the export's take goes between them.)
inline constexpr OpenRule kOpenRules[] = {
    {"a post adds exactly one message: 0 added: the board's header went over the post's",
     "the board writes its imported header at the record boundary it measured, without append "
     "mode, and the post's header landed there in between: open"},
};

// Whether every broken rule of a run is an open rule.
template <typename Container>
bool AllOpenRules(const Container& broken) {
  // Works on any container whose elements have starts_with, such as the strings of a run report.
  // Every broken rule must match a row for the result to be true.
  for (const auto& rule : broken) {
    // Starts false so that a break matching no row leaves it false.
    bool open = false;
    // ORs over every row, so a break counts as open if it begins with any row's text. The OR
    // short-circuits, and a later row is not tested once one matches.
    for (const OpenRule& row : kOpenRules) open = open || rule.starts_with(row.broken);
    // The first break that matches no row ends the scan with false. A single unmatched break is
    // enough for the replay to fail even if the others are open.
    if (!open) return false;
  }
  // Reached only when every break matched a row. It is also reached for an empty list, so an empty
  // list gives true as well.
  return true;
}

// The row of `seed` for the native build or the Windows one; nullptr when there is none.
inline const Regression* RegressionOf(uint64_t seed, bool windows) {
  // A linear scan of the whole table, returning the first row that fits both the seed and the
  // build.
  for (const Regression& row : kRegressions) {
    // Example: with `windows` false, a kNative row gives (false == false), which matches; a
    // kWindows row gives (true == false), which does not. kBoth is tested first and matches either
    // way.
    if (row.seed == seed &&
        (row.build == Build::kBoth || (row.build == Build::kWindows) == windows)) {
      // Points into the static table, so the pointer stays valid for the whole program. The test
      // compares it with the address of its own row to pick out the rows for the build under test.
      return &row;
    }
  }
  // Returned when the seed is not in the table, or is there only for the other build, such as seed
  // 52 on a native run.
  return nullptr;
}

}  // namespace tovak::board_fuzz

#endif  // TOVAK_TESTS_E2E_BOARD_FUZZ_REGRESSIONS_H_
