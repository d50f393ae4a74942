// The database table on board trees laid by the fixture builder.
#include "bbsdata/databases.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/board_test.h"
#include "tests/fixture_board.h"

namespace tovak {
namespace {

namespace fs = std::filesystem;

// The fixture supplies Build, the board tree board_, and Log for the lines written by failed
// accesses.
class DatabasesTest : public BoardTest {};

TEST_F(DatabasesTest, FindDatabaseNoMatchesTrimmedNamesWithoutRegardToCase) {
  BoardSpec plan;
  // These come after the builder's four default databases, so they are records 5 to 8; "general"
  // at 6 repeats record 1.
  plan.databases.push_back({"CAF\xC9", 0, 0, 0});   // "CAFÉ"
  plan.databases.push_back({"general", 0, 0, 0});   // a later duplicate: the first record wins
  plan.databases.push_back({"LONGNAME", 0, 0, 0});  // all 8 characters
  plan.databases.push_back({" SPACED", 0, 0, 0});
  ASSERT_NO_FATAL_FAILURE(Build(plan));
  // A trailing partial record is not a database.
  const std::string table = ReadFileBytes(board_.MainFile("DATABASE.CFG"));
  // The appended 108 bytes fall short of a 131-byte record, so no ninth database exists and
  // "PARTIAL" must not match.
  ASSERT_TRUE(
      WriteFileBytes(board_.MainFile("DATABASE.CFG"), table + "PARTIAL " + std::string(100, 'p')));

  struct Case {
    std::string name;
    int32_t expected;
  };
  // "LONGNAM" fails because the field's eighth byte 'E' is not a space; "cafe" fails because É
  // does not fold to E.
  const Case cases[] = {
      {"GENERAL", 1}, {"  general ", 1}, {"Sysop", 2},
      {"news", 4},    {"caf\xE9", 5},  // é and É are a case pair of the board's code page
      {"cafe", 0},    {"longname", 7},   {"LONGNAMEX", 0},  // 9 characters never match 8
      {"LONGNAM", 0}, {"spaced", 8},     {"PARTIAL", 0},
      {"", 0},        {"NOPE", 0},
  };
  for (const Case& c : cases) {
    // The flag starts at -1, so the later check for 0 proves that the call cleared it.
    ErrorFlag flag = -1;
    EXPECT_EQ(FindDatabaseNo(board_.sys_paths, c.name, &flag), c.expected)
        << "\"" << c.name << "\"";
    EXPECT_EQ(flag, 0);
  }
  // A name that is not found is not a failure and logs nothing.
  EXPECT_TRUE(Log().empty());
}

TEST_F(DatabasesTest, DatabaseRecordsAreReadAsStored) {
  ASSERT_NO_FATAL_FAILURE(Build());
  const std::string table = ReadFileBytes(board_.MainFile("DATABASE.CFG"));
  const BoardSpec plan;
  for (int32_t n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    const FixtureDatabase& expected = plan.databases[n - 1];
    ErrorFlag flag = -1;
    const DatabaseRecord db = GetDatabaseCfg(board_.sys_paths, n, &flag);
    EXPECT_EQ(flag, 0);
    // Record n is the slice that starts at (n - 1) * 131, e.g. bytes 131..261 for n = 2.
    EXPECT_EQ(Bytes(db), table.substr((n - 1) * 131, 131));
    EXPECT_EQ(db.Text(databases::kDatabaseName),
              expected.name + std::string(8 - expected.name.size(), ' '));
    EXPECT_EQ(db.Int16(databases::kTaglineNumber), expected.tagline_number);
    EXPECT_EQ(db.Int16(databases::kPosterNameMode), expected.poster_name_mode);
    EXPECT_EQ(db.Int16(databases::kValidateFlag), expected.validate_flag);
  }
  ErrorFlag flag = -1;
  // Record 5 lies past the end of the file and reads as zero bytes without an error.
  EXPECT_EQ(GetDatabaseCfg(board_.sys_paths, 5, &flag), DatabaseRecord{});  // past the end
  EXPECT_EQ(flag, 0);
  EXPECT_TRUE(Log().empty());
}

TEST_F(DatabasesTest, DatabaseFailuresAreLoggedWithEmptyResults) {
  ASSERT_NO_FATAL_FAILURE(Build());
  ErrorFlag flag = 0;
  // Number 0 is below the first record, so the read fails and returns a zeroed record.
  EXPECT_EQ(GetDatabaseCfg(board_.sys_paths, 0, &flag), DatabaseRecord{});
  EXPECT_EQ(flag, -1);

  // Without the table, both functions fail, and each failure adds one log line that begins with
  // the module and the function, in call order.
  fs::remove(board_.MainFile("DATABASE.CFG"));
  flag = 0;
  EXPECT_EQ(FindDatabaseNo(board_.sys_paths, "GENERAL", &flag), 0);
  EXPECT_EQ(flag, -1);
  flag = 0;
  EXPECT_EQ(GetDatabaseCfg(board_.sys_paths, 1, &flag), DatabaseRecord{});
  EXPECT_EQ(flag, -1);

  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].rfind("modNELB GetDatabaseCfg - ", 0), 0u) << log[0];
  EXPECT_EQ(log[1].rfind("modNELB FindDatabaseNo - ", 0), 0u) << log[1];
  EXPECT_EQ(log[2].rfind("modNELB GetDatabaseCfg - ", 0), 0u) << log[2];
}

}  // namespace
}  // namespace tovak
