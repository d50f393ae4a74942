// The record scans over files of many read-ahead blocks: every record visited once and in order,
// the block edges invisible, the first match winning, a trailing partial record ignored.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bbsdata/accessor.h"
#include "bbsdata/databases.h"
#include "bbsdata/field_match.h"
#include "bbsdata/record_file.h"
#include "bbsdata/user_index.h"
#include "common/strings.h"
#include "platform/text_case.h"
#include "tests/board_test.h"
#include "tests/fixture_board.h"

namespace tovak {
namespace {

// 82-byte handle index records (799 to a 64 KiB block): record n holds "Caller n" and the user
// number n % 30000.
std::string IndexRecord(int32_t n, const std::string& handle) {
  // Lays out an 82-byte record as 40 bytes of 0x7f, the handle padded with spaces to byte 80 (and
  // cut there if it is longer), then the user number as two bytes, low byte first. For n = 800 the
  // last two bytes are 0x20 and 0x03.
  std::string record(40, '\x7f');
  record += handle;
  record.resize(80, ' ');
  // The modulo keeps the number in 16 bits. No test here writes 30000 records, so each user number
  // equals its record number.
  const auto number = static_cast<uint16_t>(n % 30000);
  record += static_cast<char>(number & 0xff);
  record += static_cast<char>(number >> 8);
  return record;
}

// Records 1 to `count`, back to back with no header, so the file is count * 82 bytes long.
std::string IndexOf(int32_t count) {
  std::string index;
  for (int32_t n = 1; n <= count; ++n) index += IndexRecord(n, "Caller " + std::to_string(n));
  return index;
}

class RecordScanTest : public BoardTest {
 protected:
  void SetUp() override { Build(); }
};

TEST_F(RecordScanTest, ReadManyFillsWhatTheFileDoesNotHoldWithZeros) {
  const std::string path = board_.DataFile("USERFILE.IDX");
  ASSERT_TRUE(WriteFileBytes(path, IndexOf(3) + "tail"));
  RecordFile file(82);
  ASSERT_TRUE(file.OpenForReading(path));
  // Filled with 0xAA so that any byte ReadMany leaves unwritten shows up in the comparisons below.
  std::vector<uint8_t> out(4 * 82, 0xAA);
  // Records are numbered from 1, so this asks for records 2 to 5. The file holds three whole
  // records and 4 more bytes, so record 4 gets "tail" and then zeros, and record 5 is all zeros.
  ASSERT_TRUE(file.ReadMany(2, 4, out.data()));
  const std::string got(out.begin(), out.end());
  EXPECT_EQ(got.substr(0, 82), IndexRecord(2, "Caller 2"));
  EXPECT_EQ(got.substr(82, 82), IndexRecord(3, "Caller 3"));
  EXPECT_EQ(got.substr(164, 4), "tail");
  // The zeros start at byte 168 (2 * 82 + 4) and run 160 bytes to the end of the 328-byte buffer.
  EXPECT_EQ(got.substr(168), std::string(4 * 82 - 168, '\0'));
  // Record 0 is refused because numbering starts at 1. A count of 0 below succeeds.
  EXPECT_FALSE(file.ReadMany(0, 1, out.data()));
  EXPECT_EQ(file.error(), "Bad record number");
  EXPECT_TRUE(file.ReadMany(1, 0, out.data()));
  EXPECT_TRUE(file.Close());
}

TEST_F(RecordScanTest, EveryWholeRecordIsVisitedOnceInOrderAcrossBlocks) {
  const std::string path = board_.DataFile("USERFILE.IDX");
  // 2500 records: three full blocks and part of a fourth, then a partial record.
  ASSERT_TRUE(WriteFileBytes(path, IndexOf(2500) + IndexRecord(2501, "Partial").substr(0, 81)));
  std::vector<int32_t> numbers;
  bool contents_match = true;
  ErrorFlag flag = 0;
  EXPECT_TRUE(ScanRecordsOrFail<Record<82>>(
      path,
      [&](int32_t number, const Record<82>& record) {
        numbers.push_back(number);
        const std::string bytes = Bytes(record);
        contents_match =
            contents_match && bytes == IndexRecord(number, "Caller " + std::to_string(number));
        // Returning false keeps the scan going; the next test shows that true stops it.
        return false;
      },
      "Test", kModuleNelb, &flag));
  ASSERT_EQ(numbers.size(), 2500u);
  for (size_t i = 0; i < numbers.size(); ++i) ASSERT_EQ(numbers[i], static_cast<int32_t>(i + 1));
  EXPECT_TRUE(contents_match);
  // The trailing partial record raises no error flag and writes nothing to the log.
  EXPECT_EQ(flag, 0);
  EXPECT_TRUE(Log().empty());
}

TEST_F(RecordScanTest, TheScanStopsAtTheFirstMatch) {
  const std::string path = board_.DataFile("USERFILE.IDX");
  ASSERT_TRUE(WriteFileBytes(path, IndexOf(2000)));
  int32_t visited = 0;
  ErrorFlag flag = 0;
  EXPECT_TRUE(ScanRecordsOrFail<Record<82>>(
      path, [&](int32_t number, const Record<82>&) { return ++visited, number == 800; }, "Test",
      kModuleNelb, &flag));
  // Record 800 is 799 + 1, so the scan must go on into the second block and stop there with no
  // further calls.
  EXPECT_EQ(visited, 800);  // the first record of the second block
}

TEST_F(RecordScanTest, FindHandleSeesRecordsInEveryBlockAndTheFirstMatchWins) {
  // 3000 records run into a fourth block (3 * 799 = 2397).
  std::string index = IndexOf(3000);
  // Record 1600 and record 2400 both hold "Night Owl"; the earlier one is user 1600 % 30000.
  index.replace(1599 * 82, 82, IndexRecord(1600, "  Night Owl"));
  index.replace(2399 * 82, 82, IndexRecord(2400, "Night Owl"));
  index += IndexRecord(3001, "Tail End").substr(0, 60);  // a partial record is no entry
  ASSERT_TRUE(WriteFileBytes(board_.DataFile("USERFILE.IDX"), index));
  struct Case {
    std::string handle;
    int32_t expected;
  };
  // A match takes the whole trimmed field, not a prefix: "Caller 3" finds 3 and not 30 or 3000.
  // The doubled inner space in "Caller  1" is kept, so it finds nothing. Record 799 ends the first
  // block and record 800 starts the second.
  const std::vector<Case> cases = {
      {"Caller 1", 1},     {"caller 799", 799},   {"CALLER 800", 800}, {"Caller 3000", 3000},
      {"night owl", 1600}, {" Night Owl ", 1600}, {"Caller 30", 30},   {"Caller 3", 3},
      {"Caller 30000", 0}, {"Tail End", 0},       {"Caller", 0},       {"Caller  1", 0},
  };
  for (const Case& c : cases) {
    // Starting at -1 checks that FindHandle clears the flag even when it finds nothing.
    ErrorFlag flag = -1;
    EXPECT_EQ(FindHandle(board_.sys_paths, c.handle, &flag), c.expected) << c.handle;
    EXPECT_EQ(flag, 0);
  }
  EXPECT_TRUE(Log().empty());
}

TEST_F(RecordScanTest, FindHandleFoldsTheBoardsAccentedLetters) {
  std::string index = IndexOf(900);
  // Offset 850 * 82 is record 851, in the second block.
  index.replace(850 * 82, 82, IndexRecord(851, "\xC9LODIE \xC0 PARIS"));  // "ÉLODIE À PARIS"
  ASSERT_TRUE(WriteFileBytes(board_.DataFile("USERFILE.IDX"), index));
  ErrorFlag flag = -1;
  EXPECT_EQ(FindHandle(board_.sys_paths, "\xE9lodie \xE0 paris", &flag), 851);
  // Folding changes only the case of each byte and does not strip accents, so the unaccented key
  // finds nothing.
  EXPECT_EQ(FindHandle(board_.sys_paths, "elodie a paris", &flag), 0);
}

TEST_F(RecordScanTest, CaseTablesFoldAsTheStringFunctionsDo) {
  const CaseTable lower = MakeCaseTable(platform::LowerCase);
  const CaseTable upper = MakeCaseTable(platform::UpperCase);
  // Checks all 256 byte values: each table entry must equal what the string function gives for
  // that single byte.
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(lower[b], static_cast<uint8_t>(platform::LowerCase(one)[0])) << b;
    EXPECT_EQ(upper[b], static_cast<uint8_t>(platform::UpperCase(one)[0])) << b;
  }
}

TEST(TrimmedFieldEqualsTest, AnswersAsTheTrimmedFoldedTextWould) {
  const CaseTable lower = MakeCaseTable(platform::LowerCase);
  // The field starts at byte 2 and is 8 bytes wide in a 12-byte record, so there is a byte of
  // padding on each side.
  constexpr Field kField{2, 8, FieldKind::kText, "Field"};
  struct Case {
    std::string field;  // 8 bytes
    std::string key;    // trimmed and folded
    bool expected;
  };
  // Only spaces are trimmed. A field padded with NUL bytes is neither "sysop" nor the empty text,
  // and an all-space field equals the empty key.
  const std::vector<Case> cases = {
      {"Sysop   ", "sysop", true},
      {"  SYSOP ", "sysop", true},
      {"Sysop  x", "sysop", false},  // text after the inner spaces counts
      {"Sysop   ", "sysop x", false},
      {"Sysops  ", "sysop", false},
      {std::string("Sysop\0\0\0", 8), "sysop", false},
      {"        ", "", true},  // an all-space field is the empty text
      {std::string(8, '\0'), "", false},
      {"x       ", "", false},
      {"LONGNAME", "longname", true},
      {"LONGNAME", "longnames", false},
      {"Sy sop  ", "sy sop", true},
      {"\xC9LODIE  ", "\xE9lodie", true},
  };
  for (const Case& c : cases) {
    Record<12> record;
    ASSERT_EQ(c.field.size(), 8u);
    for (size_t i = 0; i < 8; ++i) record.bytes[2 + i] = static_cast<uint8_t>(c.field[i]);
    // The bytes around the field are set to 'z', so a read that strays outside the field would
    // break a match that should hold.
    record.bytes[0] = record.bytes[1] = record.bytes[10] = record.bytes[11] = 'z';
    EXPECT_EQ(TrimmedFieldEquals(record, kField, c.key, lower), c.expected)
        << "\"" << c.field << "\" against \"" << c.key << "\"";
    // The slow way it stands for.
    EXPECT_EQ(platform::LowerCase(Trim(record.Text(kField))) == c.key, c.expected) << c.field;
  }
}

TEST_F(RecordScanTest, FindDatabaseNoSeesRecordsInEveryBlock) {
  // 131-byte records, 500 to a block.
  std::string table;
  // Each 131-byte record is an 8-byte name padded with spaces, then 123 bytes of 0x01. At 500 to a
  // block, 1700 records fill three blocks and part of a fourth.
  for (int32_t n = 1; n <= 1700; ++n) {
    std::string name = "D" + std::to_string(n);
    name.resize(8, ' ');
    table += name + std::string(123, '\x01');
  }
  // Offset 1200 * 131 is record 1201.
  table.replace(1200 * 131, 8, "caf\xE9    ");  // record 1201: "café"
  ASSERT_TRUE(WriteFileBytes(board_.MainFile("DATABASE.CFG"), table + "PARTIAL "));
  struct Case {
    std::string name;
    int32_t expected;
  };
  // "d1" shows that names are matched regardless of case. D500 ends the first block and D501
  // starts the second. The trailing 8 bytes "PARTIAL " are less than a record, so that name is not
  // found.
  for (const Case& c : std::vector<Case>{{"d1", 1},
                                         {"D500", 500},
                                         {"D501", 501},
                                         {"CAF\xC9", 1201},
                                         {"D1700", 1700},
                                         {"PARTIAL", 0}}) {
    ErrorFlag flag = -1;
    EXPECT_EQ(FindDatabaseNo(board_.sys_paths, c.name, &flag), c.expected) << c.name;
    EXPECT_EQ(flag, 0);
  }
  EXPECT_TRUE(Log().empty());
}

}  // namespace
}  // namespace tovak
