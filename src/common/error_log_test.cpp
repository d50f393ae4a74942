// Tests of the error log line: its pieces, their trimming, and appending to the log.
#include "common/error_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/strings.h"
#include "common/time_stamps.h"
#include "platform/clock.h"
#include "platform/console_io.h"
#include "platform/fault_injection.h"
#include "platform/process.h"
#include "tests/scoped_temp_dir.h"

namespace tovak {
namespace {

class ErrorLogTest : public testing::Test {
 protected:
  std::string LogPath() const { return dir_.path() + "\\" + kErrorLogFile; }
  std::string LogBytes() const {
    std::ifstream in(dir_.File(kErrorLogFile), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // What follows the time stamp: a space, the program's name, then the given pieces.
  static std::string AfterStamp(const std::string& pieces) {
    std::string text = " ";
    text += Trim(platform::ProgramName());
    text += pieces;
    return text;
  }
  // The stamp without its weekday ("2013-06-28 14:05:09") sorts like the time it shows.
  static std::string SortableNow() { return LogTimeText(platform::LocalClock()).substr(4); }

  ScopedTempDir dir_;
};

TEST_F(ErrorLogTest, AppendsOneStampedLine) {
  const std::string before = SortableNow();
  EXPECT_TRUE(LogError("GetSysPathsCfg", "1.9.130628", "modNELB",
                       "SYSPATHS.CFG Error; No backup was available to restore.", LogPath()));
  const std::string after = SortableNow();

  const std::string log = LogBytes();
  const std::string rest = AfterStamp(
      " v1.9.130628  modNELB GetSysPathsCfg - SYSPATHS.CFG Error; No backup was available to "
      "restore.\r\n");
  ASSERT_EQ(log.size(), 23 + rest.size()) << log;
  EXPECT_EQ(log.substr(23), rest);
  // The stamp is the clock at the call, its weekday agreeing with its date.
  const std::string stamp = log.substr(0, 23);
  EXPECT_GE(stamp.substr(4), before);
  EXPECT_LE(stamp.substr(4), after);
  EXPECT_EQ(stamp.substr(0, 3), LogTimeText(platform::LocalClock()).substr(0, 3));
}

TEST_F(ErrorLogTest, TrimsEveryPieceButTheVersion) {
  EXPECT_TRUE(LogError("  Main ", " 1.9 ", " modStartup  ", "  Overflow  ",
                       std::string("  ").append(LogPath())));
  const std::string log = LogBytes();
  EXPECT_EQ(log.substr(23), AfterStamp(" v 1.9   modStartup Main - Overflow\r\n"));
}

TEST_F(ErrorLogTest, KeepsEarlierLinesAndEachEntryOnOneLine) {
  // Descriptions carry texts read from board files: a subject with its CR LF, a NUL-padded name.
  struct Case {
    const char* procedure;
    std::string description;
    std::string written;
  };
  const Case cases[] = {
      {"GetUser", "", ""},
      {"PutUser", "two\r\nlines\t", "two^M^Jlines^I"},
      {"Main", std::string("Subject \"Caf\xE9\x1B[2J\"\0\x7F ^", 22),
       "Subject \"Caf\xE9^[[2J\"^@^? ^"},
  };
  std::string expected;
  for (const Case& c : cases) {
    EXPECT_TRUE(LogError(c.procedure, "1.9.130628", "modNELB", c.description, LogPath()));
    expected += std::string(" modNELB ") + c.procedure + " - " + c.written + "\r\n";
  }
  std::string entries;  // each line's pieces after the version
  const std::string log = LogBytes();
  for (size_t at = 0; at < log.size();) {
    const size_t end = log.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << log;
    const std::string line = log.substr(at, end + 2 - at);
    entries += line.substr(line.find("  ") + 1);
    at = end + 2;
  }
  EXPECT_EQ(entries, expected);
}

TEST_F(ErrorLogTest, AnUnwritableLogIsFalseAndHarmless) {
  EXPECT_FALSE(LogError("Main", "1.9.130628", "modStartup", "x",
                        dir_.path() + "\\MISSING\\" + kErrorLogFile));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("MISSING")));
  EXPECT_FALSE(LogError("Main", "1.9.130628", "modStartup", "x", "   "));
}

// A full disk: the line the log could not hold is said on standard error (by the native program;
// the Windows one keeps the board's console as it is). A log the write created is removed only
// while it is empty: the half line a full disk let in stays with it.
TEST_F(ErrorLogTest, ALineTheFullDiskKeptOutIsSaid) {
  const platform::ScopedFaultHook hook(
      [](platform::FileOp op, const std::string&) { return op == platform::FileOp::kWrite; });
  testing::internal::CaptureStderr();
  const bool written = LogError("Main", "1.9.130628", "modStartup", "the line", LogPath());
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(written);
  // An injected write puts half its bytes in first, as a full disk may.
  EXPECT_FALSE(LogBytes().empty());
  if (!platform::KeepsBoardConsole()) {
    EXPECT_NE(said.find("cannot write the error log"), std::string::npos) << said;
    EXPECT_NE(said.find("the line"), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace tovak
