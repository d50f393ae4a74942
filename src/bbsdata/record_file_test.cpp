// Record files on the real file system: opening, addressing, short reads and counting.
#include "bbsdata/record_file.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "tests/fixture_board.h"
#include "tests/scoped_temp_dir.h"

namespace tovak {
namespace {

// Builds n bytes that cycle through 50 values from `first` ('a' gives 'a' up to 'a'+49, then
// again), so a record read from the wrong offset compares unequal.
std::string Bytes(size_t n, char first) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(first + static_cast<char>(i % 50));
  return s;
}

// Turns raw record bytes into a string, zero bytes included, so gtest compares whole records and
// prints them on a mismatch.
std::string AsString(const uint8_t* p, size_t n) {
  return std::string(reinterpret_cast<const char*>(p), n);
}

TEST(RecordFileTest, OpeningAMissingFileFailsForReadingAndCreatesItOtherwise) {
  ScopedTempDir dir;
  RecordFile reader(131);
  EXPECT_FALSE(reader.OpenForReading(dir.File("MISSING.DAT")));
  // The log's description is the cause alone; the status says what was done to which file.
  EXPECT_EQ(reader.error(), "File not found");
  EXPECT_EQ(reader.status().Message(),
            "Cannot open " + dir.File("MISSING.DAT") + ": File not found");
  // A misuse is no failure of the file: it has a description, and no status.
  EXPECT_FALSE(reader.Read(0, nullptr));
  // Position checks that the file is open before it checks the record number, so record 0 reports
  // the closed handle and the null buffer is never touched.
  EXPECT_EQ(reader.error(), "Bad file name or number");
  EXPECT_TRUE(reader.status().ok());
  EXPECT_FALSE(std::filesystem::exists(dir.File("MISSING.DAT")));

  RecordFile writer(131);
  ASSERT_TRUE(writer.OpenForWriting(dir.File("W.DAT")));
  ASSERT_TRUE(writer.Close());
  // An open for writing with no Write still leaves the created file behind, at length 0.
  EXPECT_EQ(std::filesystem::file_size(dir.File("W.DAT")), 0u);
}

TEST(RecordFileTest, OpeningForWritingKeepsAnExistingFile) {
  ScopedTempDir dir;
  const std::string content = Bytes(300, 'a');
  ASSERT_TRUE(WriteFileBytes(dir.File("F.DAT"), content));
  RecordFile file(131);
  // The read-write open neither truncates nor reads, so the 300 bytes come through an open and a
  // close unchanged.
  ASSERT_TRUE(file.OpenForWriting(dir.File("F.DAT")));
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadFileBytes(dir.File("F.DAT")), content);
}

// Record 3 of a 300-byte file with 131-byte records holds its first 38 bytes; the rest is zero.
TEST(RecordFileTest, ReadingPastTheEndFillsZeroBytes) {
  ScopedTempDir dir;
  const std::string content = Bytes(300, 'a');
  ASSERT_TRUE(WriteFileBytes(dir.File("F.DAT"), content));
  RecordFile file(131);
  ASSERT_TRUE(file.OpenForReading(dir.File("F.DAT")));

  std::array<uint8_t, 131> record;
  struct Case {
    int32_t number;
    std::string expected;
  };
  // Record 3 starts at (3 - 1) * 131 = 262, and 300 - 262 = 38 bytes remain; record 4 starts at
  // 393 and record 1000000 far beyond, both past the end.
  const Case cases[] = {
      {1, content.substr(0, 131)},
      {3, content.substr(262, 38) + std::string(93, '\0')},
      {4, std::string(131, '\0')},
      {1000000, std::string(131, '\0')},
  };
  for (const Case& c : cases) {
    // Refilled before each read with 0xEE, so a byte Read left unset would show instead of the
    // expected value or zero.
    record.fill(0xEE);
    ASSERT_TRUE(file.Read(c.number, record.data())) << c.number << ": " << file.error();
    EXPECT_EQ(AsString(record.data(), record.size()), c.expected) << "record " << c.number;
  }
}

TEST(RecordFileTest, RecordNumbersBelowOneFailAndChangeNothing) {
  ScopedTempDir dir;
  const std::string content = Bytes(262, 'a');
  ASSERT_TRUE(WriteFileBytes(dir.File("F.DAT"), content));
  RecordFile file(131);
  ASSERT_TRUE(file.OpenForWriting(dir.File("F.DAT")));
  std::array<uint8_t, 131> record;
  record.fill(0xEE);
  // Each of these is refused by Position before an offset is computed, and Write returns before
  // marking the file written.
  for (int32_t number : {0, -1, INT32_MIN}) {
    EXPECT_FALSE(file.Read(number, record.data())) << number;
    EXPECT_FALSE(file.error().empty());
    EXPECT_FALSE(file.Write(number, record.data())) << number;
  }
  EXPECT_EQ(AsString(record.data(), record.size()), std::string(131, '\xEE'));  // untouched
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadFileBytes(dir.File("F.DAT")), content);
}

TEST(RecordFileTest, WriteReplacesExactlyItsRecordAndExtendsTheFile) {
  ScopedTempDir dir;
  // 400 = 3 * 131 + 7: Write(2) covers bytes 131 to 261 and leaves the 7-byte tail alone.
  const std::string content = Bytes(400, 'a');  // three records and a partial one of 7 bytes
  ASSERT_TRUE(WriteFileBytes(dir.File("F.DAT"), content));
  RecordFile file(131);
  ASSERT_TRUE(file.OpenForWriting(dir.File("F.DAT")));
  std::array<uint8_t, 131> record;
  record.fill('X');
  ASSERT_TRUE(file.Write(2, record.data()));
  record.fill('Y');
  // Record 5 lies at 4 * 131 = 524, beyond the old end of 400, so the file grows to 655 bytes.
  ASSERT_TRUE(file.Write(5, record.data()));
  ASSERT_TRUE(file.Close());

  std::string expected = content;
  expected.replace(131, 131, std::string(131, 'X'));
  // Record 5 starts at 524: the gap after the old end reads as zero bytes.
  expected += std::string(524 - 400, '\0') + std::string(131, 'Y');
  EXPECT_EQ(ReadFileBytes(dir.File("F.DAT")), expected);
}

TEST(RecordFileTest, CountIgnoresATrailingPartialRecord) {
  ScopedTempDir dir;
  struct Case {
    size_t length;
    int32_t count;
  };
  // 7 * 131 + 83 = 1000 bytes: the integer division in RecordCount drops the 83 leftover bytes, as
  // it drops all 130 bytes when the file is shorter than one record.
  for (const Case& c : {Case{0, 0}, Case{130, 0}, Case{131, 1}, Case{7 * 131 + 83, 7}}) {
    ASSERT_TRUE(WriteFileBytes(dir.File("F.DAT"), std::string(c.length, 'z')));
    RecordFile file(131);
    ASSERT_TRUE(file.OpenForReading(dir.File("F.DAT")));
    int64_t length = -1;
    int32_t count = -1;
    // Nothing has been written through this handle, so Length answers the size taken at open.
    ASSERT_TRUE(file.Length(&length));
    ASSERT_TRUE(file.RecordCount(&count));
    EXPECT_EQ(length, static_cast<int64_t>(c.length));
    EXPECT_EQ(count, c.count) << "length " << c.length;
  }
}

// (n - 1) * 1048 passes 2^31 for n above 2049125; the file is sparse, so this costs no space.
TEST(RecordFileTest, RecordsBeyondTwoGibibytesAreAddressedIn64Bits) {
  ScopedTempDir dir;
  // Record 2100000 starts at 2099999 * 1048 = 2,200,798,952, which no int32 offset can hold.
  constexpr int32_t kNumber = 2100000;
  RecordFile file(1048);
  ASSERT_TRUE(file.OpenForWriting(dir.File("BIG.DAT")));
  std::array<uint8_t, 1048> record;
  record.fill('Q');
  ASSERT_TRUE(file.Write(kNumber, record.data())) << file.error();
  int64_t length = 0;
  int32_t count = 0;
  // After the write, Length measures the file now: 2100000 * 1048 = 2,200,800,000 bytes, whose
  // record count still fits in 32 bits.
  ASSERT_TRUE(file.Length(&length));
  ASSERT_TRUE(file.RecordCount(&count));
  EXPECT_EQ(length, int64_t{kNumber} * 1048);
  EXPECT_EQ(count, kNumber);
  record.fill(0);
  ASSERT_TRUE(file.Read(kNumber, record.data()));
  EXPECT_EQ(AsString(record.data(), 1048), std::string(1048, 'Q'));
  // The record before it was never written and lies in the gap, so it reads back as zeros.
  ASSERT_TRUE(file.Read(kNumber - 1, record.data()));
  EXPECT_EQ(AsString(record.data(), 1048), std::string(1048, '\0'));
  ASSERT_TRUE(file.Close());
}

}  // namespace
}  // namespace tovak
