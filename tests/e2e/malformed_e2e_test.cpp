// End-to-end on damaged boards: every file a post reads, emptied, cut short, grown, filled with
// random bytes or replaced by a directory. Each run must end normally with the banner and exactly
// one closing line, write nothing but what a run may write, and leave every other file as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/board_offsets.h"
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/program_runner.h"
#include "tests/fixture_board.h"
#include "tests/scoped_temp_dir.h"

namespace tovak {
namespace {

namespace fs = std::filesystem;

const std::string kNews = "Weekly news.\r\n\r\nThe door games are back.\r\n";
const std::string kNoSysPaths =
    "Cannot find SYSPATHS.CFG! Make sure Tovak is in your NELB main directory.";
const std::string kInvalidDirTail =
    " is an invalid directory! Check your path settings in Setwise.";
const std::string kNoMainCfgTail = "\\MAIN.CFG! Check your path settings in Setwise.";
const std::string kError = "An error has occurred.";
const std::string kNoFile = "File was not found.";
const std::string kNoUser = "User was not found.";
const std::string kBadUser = "User number is not valid.";
const std::string kNoDb = "Database was not found.";

// What a run may write, relative to the main directory.
const std::set<std::string> kWritable = {
    "KQZDATA.DAT",     "SYSPATHS.BAK",      "SYSPATHS.CFG",      "KQZERROR.LOG",
    "DATA/DBSEQ.DAT",  "DATA/STATKORB.DAT", "DATA/USERFILE.DAT", "DATA/SPOOL.NET",
    "DATA/VALIDATE.0", "MSGS/GENERAL.DAT",  "MSGS/GENERAL.BIN",
};
// What a run that posts nothing may still write: the directory table's backup (and the table
// itself when it is restored), the version stamp and the error log.
const std::set<std::string> kWritableWithoutPost = {"KQZDATA.DAT", "SYSPATHS.BAK", "SYSPATHS.CFG",
                                                    "KQZERROR.LOG"};

enum class Damage { kEmpty, kHalfRecord, kFewBytes, kOversized, kRandom, kDirectory };

const char* DamageName(Damage d) {
  switch (d) {
    case Damage::kEmpty:
      return "empty";
    case Damage::kHalfRecord:
      return "half record";
    case Damage::kFewBytes:
      return "few bytes";
    case Damage::kOversized:
      return "oversized";
    case Damage::kRandom:
      return "random bytes";
    case Damage::kDirectory:
      return "directory";
  }
  return "?";
}

// A file of the board, by its path relative to the main directory; record files give their
// record length, text files 0. The post names its poster by handle where the file is the handle
// index, which a post by user number does not read.
struct BoardFile {
  const char* path;
  size_t record_length;
  const char* arguments = "/FILE=NEWS.TXT /DB=GENERAL";
};

const BoardFile kFiles[] = {
    {"SYSPATHS.CFG", offsets::kSysPathsSize},
    {"SYSPATHS.BAK", offsets::kSysPathsSize},
    {"MAIN.CFG", offsets::kMainCfgSize},
    {"KQZDATA.DAT", offsets::kVersionTableSize},
    {"DATABASE.CFG", offsets::kDatabaseSize},
    {"DATA/USERFILE.DAT", offsets::kUserSize},
    {"DATA/USERFILE.IDX", offsets::kIndexSize, "/FILE=NEWS.TXT /DB=GENERAL /FROM=Sysop"},
    {"DATA/DBSEQ.DAT", 4},
    {"DATA/STATKORB.DAT", offsets::kStatsSize},
    {"DATA/NET.1", 0},
    {"TAGS/TAGLINE.1", 0},
    {"NEWS.TXT", 0},
};

const Damage kDamages[] = {Damage::kEmpty,     Damage::kHalfRecord, Damage::kFewBytes,
                           Damage::kOversized, Damage::kRandom,     Damage::kDirectory};

std::string RandomBytes(std::mt19937* rng, size_t n) {
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>((*rng)() & 0xFF);
  return bytes;
}

// The damaged content of a file; nullopt for a directory in its place.
std::optional<std::string> Damaged(const BoardFile& file, const std::string& original,
                                   Damage damage, std::mt19937* rng) {
  const size_t unit = file.record_length > 0 ? file.record_length : original.size();
  switch (damage) {
    case Damage::kEmpty:
      return std::string();
    case Damage::kHalfRecord:
      return original.substr(0, unit / 2);
    case Damage::kFewBytes:
      return original.substr(0, 3);
    case Damage::kOversized:
      return original + RandomBytes(rng, 2 * unit + 37);
    case Damage::kRandom:
      return RandomBytes(rng, original.empty() ? 64 : original.size());
    case Damage::kDirectory:
      return std::nullopt;
  }
  return std::nullopt;
}

// The closing line a damage must give where the board's rules settle it; nullopt where several
// outcomes are allowed (a directory in place of a file the platform measures or opens).
std::optional<std::string> ExpectedClosing(const std::string& path, Damage damage,
                                           const std::string& main_dir_seen) {
  if (path == "SYSPATHS.CFG") {
    switch (damage) {
      case Damage::kEmpty:
        return kNoSysPaths;
      // A table shorter than a record is restored from the backup, and so is a whole one whose
      // main directory is not there (random bytes name none).
      case Damage::kHalfRecord:
      case Damage::kFewBytes:
      case Damage::kOversized:
      case Damage::kRandom:
        return kPosted;
      case Damage::kDirectory:
        return std::nullopt;
    }
  }
  if (path == "MAIN.CFG") {
    if (damage == Damage::kEmpty) return "Cannot find " + main_dir_seen + kNoMainCfgTail;
    if (damage == Damage::kDirectory) return std::nullopt;
    return kPosted;  // a short record reads as zeros beyond the file's end
  }
  if (path == "DATABASE.CFG") {
    // A partial record is not scanned; random bytes name no GENERAL.
    if (damage == Damage::kOversized) return kPosted;
    return kNoDb;
  }
  if (path == "DATA/USERFILE.DAT") {
    if (damage == Damage::kEmpty || damage == Damage::kHalfRecord || damage == Damage::kFewBytes) {
      return kBadUser;  // no whole record: no user 1
    }
    if (damage == Damage::kDirectory) return std::nullopt;
    return kPosted;
  }
  if (path == "DATA/USERFILE.IDX") {
    // Sysop is found only in a whole record that holds the handle; a failed scan finds nobody.
    return damage == Damage::kOversized ? kPosted : kNoUser;
  }
  if (path == "NEWS.TXT" && damage == Damage::kDirectory) return kNoFile;
  // The backup, the version table, the counters, the
  // network file and the tagline: the post goes through whatever they hold.
  if (path == "DATA/DBSEQ.DAT" || path == "DATA/STATKORB.DAT") {
    // Counters read as zeros when short, and a failed read or write is only logged.
    return damage == Damage::kDirectory ? std::nullopt : std::optional<std::string>(kPosted);
  }
  return kPosted;
}

// True when `closing` is one of the lines a run may end with.
bool IsKnownClosing(const std::string& closing) {
  static const std::set<std::string> kFixed = {kPosted,  kError, kNoFile, kNoUser,
                                               kBadUser, kNoDb,  kHelp,   kNoSysPaths};
  if (kFixed.count(closing)) return true;
  if (closing.ends_with(kInvalidDirTail)) return true;
  return closing.starts_with("Cannot find ") && closing.ends_with(kNoMainCfgTail);
}

class MalformedTest : public ::testing::Test {
 protected:
  MalformedTest() : runner_(ProgramRunner::FromEnvironment()) {}

  ProgramRunner runner_;
  ScopedTempDir dir_;
};

TEST_F(MalformedTest, EveryDamagedFileEndsInOneKnownLineAndTouchesOnlyWritableFiles) {
  std::mt19937 rng(20130628);
  std::map<std::string, int> outcomes;
  std::string open_cases;  // the outcomes that the board's rules leave to the platform
  int cases = 0;
  for (const BoardFile& file : kFiles) {
    for (const Damage damage : kDamages) {
      const std::string label = std::string(file.path) + ", " + DamageName(damage);
      SCOPED_TRACE(label);
      // Short folder names: the directory fields hold 40 characters, Z:\tmp\... included.
      const std::string root = dir_.File(std::to_string(cases++));
      const BuiltBoard board = Board(runner_, root);
      ASSERT_TRUE(board.ok()) << board.error;
      ASSERT_TRUE(WriteFileBytes(board.MainFile("NEWS.TXT"), kNews));

      const fs::path target = fs::path(root) / file.path;
      const std::string original = ReadFileBytes(target.string());
      ASSERT_FALSE(original.empty());
      const std::optional<std::string> damaged = Damaged(file, original, damage, &rng);
      if (damaged) {
        ASSERT_TRUE(WriteFileBytes(target.string(), *damaged));
      } else {
        fs::remove(target);
        fs::create_directory(target);
      }

      const Snapshot before = TakeSnapshot(root);
      const RunResult result = runner_.Run(root, file.arguments);
      const Snapshot after = TakeSnapshot(root);

      std::string why;
      EXPECT_TRUE(runner_.EndFits(result, &why)) << why;
      ASSERT_TRUE(result.output.starts_with(kBanner)) << result.output;
      ASSERT_TRUE(result.output.ends_with("\r\n")) << result.output;
      const std::string closing =
          result.output.substr(kBanner.size(), result.output.size() - kBanner.size() - 2);
      EXPECT_TRUE(IsKnownClosing(closing)) << closing;
      const std::optional<std::string> expected =
          ExpectedClosing(file.path, damage, runner_.PathAsSeen(board.main_dir));
      if (expected) {
        // A line end inside a damaged directory text: the native program ends its console lines
        // in LF, so it cannot tell CR LF from LF there.
        const auto lf = [&](std::string text) {
          if (runner_.under_wine()) return text;
          std::string out;
          for (char ch : text) {
            if (ch != '\r') out += ch;
          }
          return out;
        };
        EXPECT_EQ(lf(closing), lf(*expected));
      }
      // One line: only a directory text taken from a damaged table may hold line ends of its own.
      if (!closing.ends_with(kInvalidDirTail) && closing != kHelp) {
        EXPECT_EQ(closing.find('\n'), std::string::npos) << closing;
      }
      std::string outcome = closing;
      if (closing.ends_with(kInvalidDirTail)) outcome = "... is an invalid directory! ...";
      if (closing.ends_with(kNoMainCfgTail)) outcome = "Cannot find ...\\MAIN.CFG! ...";
      if (closing == kHelp) outcome = "the option help";
      ++outcomes[outcome];
      if (!expected) open_cases += "  " + label + ": " + outcome + "\n";

      // Only what a run may write has changed, and nothing of a post without "posted".
      const std::set<std::string> changed = Changed(before, after);
      const std::set<std::string>& writable =
          closing == kPosted || closing == kError ? kWritable : kWritableWithoutPost;
      for (const std::string& name : changed) {
        EXPECT_TRUE(writable.count(name)) << name << " changed; closing: " << closing;
      }
      // SYSPATHS.CFG changes only when restored from its backup, which a damaged table never
      // replaces.
      if (changed.count("SYSPATHS.CFG")) {
        EXPECT_EQ(after.at("SYSPATHS.CFG"), after.at("SYSPATHS.BAK"));
        EXPECT_EQ(after.at("SYSPATHS.BAK"), before.at("SYSPATHS.BAK"));
      }
      if (closing == kNoSysPaths) {
        EXPECT_TRUE(changed.empty());
      }
      if (closing == kPosted) {
        EXPECT_EQ(after.at("MSGS/GENERAL.DAT").size(), 582u);
        EXPECT_TRUE(changed.count("MSGS/GENERAL.BIN"));
        EXPECT_TRUE(changed.count("DATA/SPOOL.NET"));
      }
      // A record written back keeps the bytes past its record: the backup's tail survives.
      if (std::string(file.path) == "SYSPATHS.BAK" && damaged && closing == kPosted) {
        std::string bak = before.at("SYSPATHS.CFG").substr(0, 400);
        if (damaged->size() > 400) bak += damaged->substr(400);
        EXPECT_EQ(after.at("SYSPATHS.BAK"), bak);
      }
      if (HasFatalFailure()) return;
    }
  }
  std::string summary;
  for (const auto& [closing, count] : outcomes) {
    summary += "  " + std::to_string(count) + " x " + closing.substr(0, 80) + "\n";
  }
  std::printf("malformed board cases tried: %d\n%swhere several outcomes are allowed:\n%s", cases,
              summary.c_str(), open_cases.c_str());
  RecordProperty("malformed_cases", cases);
}

// The directory table damaged whole, as a table of NUL bytes is: it names no main directory, so a
// backup that works restores it and is kept as it was; without one the run refuses and no backup
// is made from it. A backup that already holds the table is not written at all.
TEST_F(MalformedTest, AWholeButBrokenDirectoryTableNeverReplacesItsBackup) {
  const std::string zeroed(offsets::kSysPathsSize, '\0');
  const struct {
    const char* name;
    bool zeroed_table;
    bool backup;
    std::string closing;
    std::vector<std::string> log;
  } cases[] = {
      {"zeroed table, good backup",
       true,
       true,
       kPosted,
       {"modNELB GetSysPathsCfg - SYSPATHS.CFG Error; Main directory not found, backup "
        "restored."}},
      {"zeroed table, no backup", true, false, std::string(40, '\0') + kInvalidDirTail, {}},
      {"good table, the same backup", false, true, kPosted, {}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BuiltBoard board = Board(runner_, dir_.File("w" + std::to_string(n++)));
    ASSERT_TRUE(board.ok()) << board.error;
    ASSERT_TRUE(WriteFileBytes(board.MainFile("NEWS.TXT"), kNews));
    const std::string table = ReadFileBytes(board.MainFile("SYSPATHS.CFG"));
    if (c.zeroed_table) {
      ASSERT_TRUE(WriteFileBytes(board.MainFile("SYSPATHS.CFG"), zeroed));
    }
    const std::string backup = board.MainFile("SYSPATHS.BAK");
    const fs::file_time_type long_ago = fs::last_write_time(backup) - std::chrono::hours(24 * 400);
    if (c.backup) {
      fs::last_write_time(backup, long_ago);
    } else {
      fs::remove(backup);
    }

    const RunResult result = runner_.Run(board.main_dir, "/FILE=NEWS.TXT /DB=GENERAL");
    EXPECT_EQ(result.output, kBanner + c.closing + "\r\n");
    EXPECT_EQ(ErrorLogEntries(board.MainFile("KQZERROR.LOG")), c.log);
    if (c.backup) {
      EXPECT_EQ(ReadFileBytes(board.MainFile("SYSPATHS.CFG")), table);
      EXPECT_EQ(ReadFileBytes(backup), table);
      EXPECT_EQ(fs::last_write_time(backup), long_ago);  // not written again
    } else {
      EXPECT_EQ(ReadFileBytes(board.MainFile("SYSPATHS.CFG")), zeroed);
      EXPECT_FALSE(fs::exists(backup));
    }
  }
}

}  // namespace
}  // namespace tovak
