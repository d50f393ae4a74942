// Where a new text goes when the base was cut or its last header is damaged, and what the append
// writes there. Built from bytes on a temporary folder: a .BIN of a given length and a .DAT whose
// last header claims a given text.
#include "posting/message_base.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/fault_injection.h"
#include "posting/posting_failure.h"
#include "tests/board_offsets.h"
#include "tests/fixture_board.h"
#include "tests/message_files.h"
#include "tests/scoped_temp_dir.h"

namespace tovak {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// A header record that claims `length` bytes of text at the 1-based `offset`.
std::string HeaderClaiming(int32_t offset, int32_t length) {
  return WithInt32At(
      WithInt32At(std::string(offsets::kHeaderSize, '\0'), offsets::kHeaderTextOffset, offset),
      offsets::kHeaderTextLength, length);
}

// Appends as the run does, the spool judged first (no base to restore an entry from here).
void Append(const MessagePaths& files, TextPlacement placement, const MessageHeaderRecord& header,
            const std::string& body) {
  AppendMessage(files, std::move(placement), spool::JudgeSpool(files.spool, SysPathsRecord{}),
                header, body);
}

class MessageBaseTest : public ::testing::Test {
 protected:
  MessageBaseTest()
      : files_{dir_.File("GENERAL.DAT"), dir_.File("GENERAL.BIN"), dir_.File("SPOOL.NET")} {}

  ScopedTempDir dir_;
  MessagePaths files_;
};

TEST_F(MessageBaseTest, TheNewTextNeverStartsInsideWhatTheLastHeaderClaims) {
  const struct {
    const char* name;
    std::string dat;  // "-" for no file
    int64_t bin;      // -1 for no file
    int32_t position;
    int64_t gap;
    const char* note;  // a piece of the note, or "" for none
  } cases[] = {
      {"new base", "-", -1, 1, 0, ""},
      {"empty .DAT", "", 1000, 1001, 0, ""},
      {"whole base", HeaderClaiming(1, 600) + HeaderClaiming(601, 400), 1000, 1001, 0, ""},
      {"unreferenced bytes after the last text", HeaderClaiming(1, 900), 1000, 1001, 0, ""},
      {".BIN cut by 40", HeaderClaiming(1, 960) + HeaderClaiming(961, 80), 1000, 1041, 40,
       "40 bytes shorter"},
      {"zero-length claim past the end", HeaderClaiming(1011, 0), 1000, 1011, 10, "10 NUL bytes"},
      {"zero-length claim at the end", HeaderClaiming(1001, 0), 1000, 1001, 0, ""},
      {"torn record: the last whole header counts",
       HeaderClaiming(961, 80) + HeaderClaiming(5000, 100).substr(0, 300), 1000, 1041, 40,
       "40 bytes shorter"},
      {"only a torn record", HeaderClaiming(5000, 100).substr(0, 300), 1000, 1001, 0, ""},
      {"NUL records and a torn one: the header before them counts",
       HeaderClaiming(961, 80) + std::string(2 * offsets::kHeaderSize + 100, '\0'), 1000, 1041, 40,
       "40 bytes shorter"},
      {"offset below 1", HeaderClaiming(0, 80), 1000, 1001, 0, "cannot be"},
      {"negative length", HeaderClaiming(961, -80), 1000, 1001, 0, "cannot be"},
      {"a gap of the longest text", HeaderClaiming(1, 31000), 1000, 31001, 30000,
       "30000 NUL bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(files_.dat.c_str());
    std::remove(files_.bin.c_str());
    if (c.dat != "-") WriteFileBytes(files_.dat, c.dat);
    if (c.bin >= 0) WriteFileBytes(files_.bin, std::string(static_cast<size_t>(c.bin), 'x'));
    const TextPlacement placement = PlaceText(files_);
    EXPECT_EQ(placement.position, c.position);
    EXPECT_EQ(placement.gap, c.gap);
    EXPECT_EQ(placement.bin_length, c.bin < 0 ? 0 : c.bin);
    if (*c.note == '\0') {
      EXPECT_EQ(placement.note, "");
    } else {
      EXPECT_NE(placement.note.find(c.note), std::string::npos) << placement.note;
      EXPECT_NE(placement.note.find(files_.dat), std::string::npos) << placement.note;
    }
  }
}

TEST_F(MessageBaseTest, ABaseCutByMoreThanTheLongestTextIsRefused) {
  for (const auto& [offset, length] : {std::pair{1, 31001}, {kMax, kMax}, {kMax - 10, 20}}) {
    SCOPED_TRACE(std::to_string(offset) + "+" + std::to_string(length));
    WriteFileBytes(files_.dat, HeaderClaiming(offset, length));
    WriteFileBytes(files_.bin, std::string(1000, 'x'));
    try {
      PlaceText(files_);
      ADD_FAILURE() << "placed";
    } catch (const PostingFailure& failure) {
      EXPECT_NE(std::string(failure.what()).find("check the base"), std::string::npos)
          << failure.what();
    }
  }
}

TEST_F(MessageBaseTest, TheGapIsFilledWithNulBytesSoTheTextLiesWhereItsHeaderSays) {
  ScopedCurrentDir in(dir_.path());  // the gap is logged to the error log here
  const std::string stored = std::string(960, 'a') + std::string(40, 'b');
  WriteFileBytes(files_.dat, HeaderClaiming(1, 960) + HeaderClaiming(961, 80));
  WriteFileBytes(files_.bin, stored);
  const std::string body = "New text.\r\n";
  TextPlacement placement = PlaceText(files_);
  MessageHeaderRecord header;
  header.SetInt32(message_header::kTextOffset, placement.position);
  header.SetInt32(message_header::kTextLength, static_cast<int32_t>(body.size()));
  Append(files_, std::move(placement), header, body);

  const std::string bin = ReadFileBytes(files_.bin);
  EXPECT_EQ(bin, stored + std::string(40, '\0') + body);
  const std::string dat = ReadFileBytes(files_.dat);
  ASSERT_EQ(dat.size(), 3 * offsets::kHeaderSize);
  EXPECT_EQ(bin.substr(Int32At(dat, 2 * offsets::kHeaderSize + offsets::kHeaderTextOffset) - 1,
                       Int32At(dat, 2 * offsets::kHeaderSize + offsets::kHeaderTextLength)),
            body);
  EXPECT_EQ(ReadFileBytes(files_.spool), dat.substr(2 * offsets::kHeaderSize) + body);
}

// Another writer adds to the base between the measure and the post's writes: the text goes where
// <db>.BIN ends then and its header says so; a <db>.BIN cut meanwhile, or a <db>.DAT that no longer
// ends on a whole record, stops the post with nothing of it left and nothing of the other lost.
TEST_F(MessageBaseTest, TheTextGoesWhereTheBinEndsAtTheWrite) {
  ScopedCurrentDir in(dir_.path());
  const std::string stored_dat = HeaderClaiming(1, 100);
  const struct {
    const char* name;
    std::string bin_then;  // <db>.BIN when the post writes
    std::string dat_then;  // <db>.DAT when the post writes
    int32_t offset;        // the header's TextOffset; 0 when the post fails
    const char* failure;
  } cases[] = {
      {"nothing changed", std::string(100, 'x'), stored_dat, 101, ""},
      {"text imported", std::string(120, 'x'), stored_dat + HeaderClaiming(101, 20), 121, ""},
      {"the .BIN cut", std::string(90, 'x'), stored_dat, 0, "was cut while the post wrote to it"},
      {"a header torn after the measure", std::string(120, 'x'), stored_dat + "torn", 0,
       "does not end on a whole record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(files_.spool.c_str());
    WriteFileBytes(files_.dat, stored_dat);
    WriteFileBytes(files_.bin, std::string(100, 'x'));
    TextPlacement placement = PlaceText(files_);
    WriteFileBytes(files_.bin, c.bin_then);
    WriteFileBytes(files_.dat, c.dat_then);
    MessageHeaderRecord header;
    header.SetInt32(message_header::kTextLength, 5);
    try {
      Append(files_, std::move(placement), header, "hello");
      EXPECT_EQ(*c.failure, '\0');
    } catch (const PostingFailure& f) {
      EXPECT_NE(std::string(f.what()).find(c.failure), std::string::npos) << f.what();
      EXPECT_EQ(c.offset, 0);
    }
    if (c.offset == 0) {
      EXPECT_EQ(ReadFileBytes(files_.bin), c.bin_then);
      EXPECT_EQ(ReadFileBytes(files_.dat), c.dat_then);
      EXPECT_EQ(ReadFileBytes(files_.spool), "");
      continue;
    }
    EXPECT_EQ(ReadFileBytes(files_.bin), c.bin_then + "hello");
    const std::string dat = ReadFileBytes(files_.dat);
    ASSERT_EQ(dat.size(), c.dat_then.size() + offsets::kHeaderSize);
    EXPECT_EQ(Int32At(dat, c.dat_then.size() + offsets::kHeaderTextOffset), c.offset);
    EXPECT_EQ(ReadFileBytes(files_.spool), dat.substr(c.dat_then.size()) + "hello");
  }
}

// Whole records of NUL bytes at the end of <db>.DAT (a power cut kept an append's length but not
// its bytes) are torn: the header goes at the first of them, the file ends with it, and the log
// says what was written over.
TEST_F(MessageBaseTest, NulHeaderRecordsAreWrittenOverAndLogged) {
  ScopedCurrentDir in(dir_.path());
  const std::string first = HeaderClaiming(1, 10);
  WriteFileBytes(files_.dat, first + std::string(2 * offsets::kHeaderSize, '\0'));
  WriteFileBytes(files_.bin, std::string(10, 'a'));
  TextPlacement placement = PlaceText(files_);
  MessageHeaderRecord header;
  header.SetInt32(message_header::kTextOffset, placement.position);
  header.SetInt32(message_header::kTextLength, 3);
  Append(files_, std::move(placement), header, "new");
  const std::string dat = ReadFileBytes(files_.dat);
  ASSERT_EQ(dat.size(), 2 * offsets::kHeaderSize);
  EXPECT_EQ(dat.substr(0, offsets::kHeaderSize), first);
  EXPECT_EQ(Int32At(dat, offsets::kHeaderSize + offsets::kHeaderTextOffset), 11);
  const std::vector<std::string> log = ErrorLogEntries(dir_.File("KQZERROR.LOG"));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("torn header record: 1164 bytes from byte 583"), std::string::npos)
      << log[0];
}

// Double faults: the header's write (or flush) fails and so does its take-back. The header may
// point at the text, so the text stays and the failure says the message stays in the base. A text
// whose own take-back fails is logged.
TEST_F(MessageBaseTest, ATextIsNeverCutWhileAHeaderMayClaimIt) {
  ScopedCurrentDir in(dir_.path());
  using platform::FileOp;
  const struct {
    const char* name;
    FileOp dat_fault;
    bool dat_take_back_fails;
    bool text_take_back_fails;
  } cases[] = {
      {"header write and its cut fail", FileOp::kWrite, true, false},
      {"header flush and its cut fail", FileOp::kFlush, true, false},
      {"header write fails, the text's cut fails", FileOp::kWrite, false, true},
  };
  const std::string stored_dat = HeaderClaiming(1, 10);
  const std::string stored_bin(10, 'a');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(dir_.File("KQZERROR.LOG").c_str());
    WriteFileBytes(files_.dat, stored_dat);
    WriteFileBytes(files_.bin, stored_bin);
    std::remove(files_.spool.c_str());
    TextPlacement placement = PlaceText(files_);
    MessageHeaderRecord header;
    header.SetInt32(message_header::kTextOffset, placement.position);
    header.SetInt32(message_header::kTextLength, 3);
    std::string failure;
    {
      const platform::ScopedFaultHook hook([&](FileOp op, const std::string& path) {
        if (path == files_.dat) {
          return op == c.dat_fault || (c.dat_take_back_fails && op == FileOp::kTruncate);
        }
        return path == files_.bin && c.text_take_back_fails && op == FileOp::kTruncate;
      });
      try {
        Append(files_, std::move(placement), header, "new");
        ADD_FAILURE() << "appended";
      } catch (const PostingFailure& f) {
        failure = f.what();
      }
    }
    const std::vector<std::string> log = ErrorLogEntries(dir_.File("KQZERROR.LOG"));
    if (c.dat_take_back_fails) {
      EXPECT_NE(failure.find("; the message stays in " + files_.dat), std::string::npos) << failure;
      EXPECT_EQ(ReadFileBytes(files_.bin), stored_bin + "new");
      EXPECT_TRUE(log.empty());
    } else {
      EXPECT_EQ(ReadFileBytes(files_.dat), stored_dat);
      EXPECT_EQ(ReadFileBytes(files_.bin), stored_bin + "new");
      ASSERT_EQ(log.size(), 1u);
      EXPECT_NE(log[0].find("Cannot take the text back from " + files_.bin), std::string::npos)
          << log[0];
    }
  }
}

// The spool's write fails, and the take-back of a header written over a torn record cuts the
// header away but cannot put the torn bytes back (the disk is full): the message is gone, so its
// text goes too, and the failure says what was not put back rather than that the message stays.
TEST_F(MessageBaseTest, AHeaderCutAwayIsNotSaidToStayWhenTheTornBytesCannotBePutBack) {
  ScopedCurrentDir in(dir_.path());
  using platform::FileOp;
  const std::string stored_dat = HeaderClaiming(1, 10);
  const std::string stored_bin(10, 'a');
  WriteFileBytes(files_.dat, stored_dat + std::string(100, '\0'));
  WriteFileBytes(files_.bin, stored_bin);
  TextPlacement placement = PlaceText(files_);
  MessageHeaderRecord header;
  header.SetInt32(message_header::kTextOffset, placement.position);
  header.SetInt32(message_header::kTextLength, 3);
  std::string failure;
  {
    int dat_writes = 0;
    const platform::ScopedFaultHook hook([&](FileOp op, const std::string& path) {
      if (op != FileOp::kWrite) return false;
      return path == files_.spool || (path == files_.dat && ++dat_writes == 2);
    });
    try {
      Append(files_, std::move(placement), header, "new");
      ADD_FAILURE() << "appended";
    } catch (const PostingFailure& f) {
      failure = f.what();
      EXPECT_EQ(f.kind(), OutcomeKind::kFailed);
    }
  }
  EXPECT_EQ(failure.find("stays"), std::string::npos) << failure;
  EXPECT_NE(failure.find("the 100 torn bytes the post wrote over cannot be written back to " +
                         files_.dat),
            std::string::npos)
      << failure;
  // What the full disk let back in is a start of the torn bytes, no byte of the header.
  const std::string dat = ReadFileBytes(files_.dat);
  EXPECT_EQ(dat.substr(0, stored_dat.size()), stored_dat);
  EXPECT_LT(dat.size(), stored_dat.size() + 100);
  EXPECT_EQ(dat.find_first_not_of('\0', stored_dat.size()), std::string::npos);
  EXPECT_EQ(ReadFileBytes(files_.bin), stored_bin);
}

// The base's two files are each opened once, measured and then written through the same handle;
// one that can only be read is measured through a read-only handle, and the append opens it again
// and says why it cannot write.
TEST_F(MessageBaseTest, EachFileOfTheBaseIsOpenedOnceOrReopenedToSayWhyItCannotBeWritten) {
  ScopedCurrentDir in(dir_.path());
  using platform::FileOp;
  const std::string stored_dat = HeaderClaiming(1, 10);
  const std::string stored_bin(10, 'a');
  MessageHeaderRecord header;
  header.SetInt32(message_header::kTextLength, 3);
  const struct {
    const char* name;
    std::string refused;  // the file whose read-write opens are refused; empty for none
    const char* failure;  // the start of the failure's line; empty for a post
  } cases[] = {
      {"both writable", "", ""},
      {"the .BIN read-only", files_.bin, "Cannot open "},
      {"the .DAT read-only", files_.dat, "Cannot open "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(files_.spool.c_str());
    WriteFileBytes(files_.dat, stored_dat);
    WriteFileBytes(files_.bin, stored_bin);
    std::map<std::string, int> opens;
    std::string failure;
    {
      // Of the refused file's opens, only the second (the read-only one that measures it) works.
      const platform::ScopedFaultHook hook(
          [&](FileOp op, const std::string& path) {
            if (op != FileOp::kOpen) return false;
            return ++opens[path] != 2 && path == c.refused;
          },
          platform::Cause::kPermissionDenied);
      try {
        Append(files_, PlaceText(files_), header, "new");
      } catch (const PostingFailure& f) {
        failure = f.what();
      }
    }
    if (c.refused.empty()) {
      EXPECT_EQ(failure, "");
      EXPECT_EQ(opens[files_.bin], 1);
      EXPECT_EQ(opens[files_.dat], 1);
      EXPECT_EQ(ReadFileBytes(files_.bin), stored_bin + "new");
      continue;
    }
    EXPECT_EQ(opens[c.refused], 3);
    EXPECT_EQ(failure.rfind(c.failure + c.refused + ": Permission denied", 0), 0u) << failure;
    EXPECT_EQ(ReadFileBytes(files_.dat), stored_dat);
    EXPECT_EQ(ReadFileBytes(files_.bin), stored_bin);
    EXPECT_EQ(ReadFileBytes(files_.spool), "");
  }
}

// A torn last record of <db>.DAT whose header the spool holds whole, with the text <db>.BIN holds
// at its place, is completed from the spool and the new header goes after it; one the spool does
// not hold so is written over, as before.
TEST_F(MessageBaseTest, ATornRecordTheSpoolHoldsWholeIsCompletedNotWrittenOver) {
  ScopedCurrentDir in(dir_.path());
  const std::string first = MessageHeaderBytes(1, 10, 42);
  const std::string second = MessageHeaderBytes(11, 5, 43);
  const struct {
    const char* name;
    std::string spool;
    bool completed;
  } cases[] = {
      {"the spool holds it", second + "bbbbb", true},
      {"the spool's text differs", second + "ccccc", false},
      {"no spool", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(files_.dat, first + second.substr(0, 400));
    WriteFileBytes(files_.bin, std::string(10, 'a') + "bbbbb");
    WriteFileBytes(files_.spool, c.spool);
    std::remove(dir_.File("KQZERROR.LOG").c_str());
    TextPlacement placement = PlaceText(files_);
    MessageHeaderRecord header;
    header.SetInt32(message_header::kTextOffset, placement.position);
    header.SetInt32(message_header::kTextLength, 3);
    Append(files_, std::move(placement), header, "new");
    const std::string dat = ReadFileBytes(files_.dat);
    ASSERT_EQ(dat.size(), (c.completed ? 3 : 2) * offsets::kHeaderSize);
    EXPECT_EQ(dat.substr(0, offsets::kHeaderSize), first);
    if (c.completed) {
      EXPECT_EQ(dat.substr(offsets::kHeaderSize, offsets::kHeaderSize), second);
    }
    EXPECT_EQ(Int32At(dat, dat.size() - offsets::kHeaderSize + offsets::kHeaderTextOffset), 16);
    const std::vector<std::string> log = ErrorLogEntries(dir_.File("KQZERROR.LOG"));
    ASSERT_GE(log.size(), 1u);
    EXPECT_NE(log[0].find(c.completed ? "completed from there" : "written over them"),
              std::string::npos)
        << log[0];
  }
}

}  // namespace
}  // namespace tovak
