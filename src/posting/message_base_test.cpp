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

class MessageBaseTest : public ::testing::Test {
 protected:
  MessageBaseTest()
      : files_{dir_.File("GENERAL.DAT"), dir_.File("GENERAL.BIN"), dir_.File("SPOOL.NET")} {}

  // The spool judged, then the files opened and measured, as the run takes them (no base to
  // restore an entry from here).
  TextPlacement Place() {
    plan_ = spool::JudgeSpool(files_.spool, SysPathsRecord{});
    return PlaceText(files_);
  }
  void Append(const MessagePaths& files, TextPlacement placement, const MessageHeaderRecord& header,
              const std::string& body) {
    AppendMessage(files, std::move(placement), plan_, header, body);
  }

  ScopedTempDir dir_;
  MessagePaths files_;
  spool::Plan plan_;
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
    const TextPlacement placement = Place();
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
      Place();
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
  TextPlacement placement = Place();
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
      // No writer holds it open: the torn bytes are written over under a hold.
      {"a header torn after the measure", std::string(120, 'x'), stored_dat + "torn", 121, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(files_.spool.c_str());
    WriteFileBytes(files_.dat, stored_dat);
    WriteFileBytes(files_.bin, std::string(100, 'x'));
    TextPlacement placement = Place();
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
    const size_t whole = c.dat_then.size() / offsets::kHeaderSize * offsets::kHeaderSize;
    ASSERT_EQ(dat.size(), whole + offsets::kHeaderSize);
    EXPECT_EQ(dat.substr(0, whole), c.dat_then.substr(0, whole));
    EXPECT_EQ(Int32At(dat, whole + offsets::kHeaderTextOffset), c.offset);
    EXPECT_EQ(ReadFileBytes(files_.spool), dat.substr(whole) + "hello");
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
  TextPlacement placement = Place();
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
    TextPlacement placement = Place();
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
  TextPlacement placement = Place();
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

// A whole header after an old tear (what a tool that appends leaves) ends <db>.DAT off a record
// boundary: those 582 bytes are no torn record, so the post is refused with nothing written and
// pointed to the repair. Bytes that only look like a header (their text lies past the .BIN's end)
// are a torn record, written over.
TEST_F(MessageBaseTest, AWholeHeaderAfterAnOldTearIsNotWrittenOver) {
  ScopedCurrentDir in(dir_.path());
  const std::string first = HeaderClaiming(1, 10);
  const std::string stored_bin(20, 'a');
  const struct {
    const char* name;
    std::string last;
    bool refused;
  } cases[] = {
      {"a whole header", HeaderClaiming(11, 10), true},
      {"its text past the .BIN's end", HeaderClaiming(11, 50), false},
      {"no place for its text", HeaderClaiming(0, 10), false},
      // The last 582 bytes of a base torn by 4 bytes: the header before them, shifted.
      {"a header shifted by a short tear", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stored_dat = c.last.empty() ? first + HeaderClaiming(11, 10) + "torn"
                                                  : first + std::string(500, '\0') + c.last;
    WriteFileBytes(files_.dat, stored_dat);
    WriteFileBytes(files_.bin, stored_bin);
    std::remove(files_.spool.c_str());
    MessageHeaderRecord header;
    header.SetInt32(message_header::kTextLength, 3);
    OutcomeKind kind = OutcomeKind::kPosted;
    std::string failure;
    try {
      TextPlacement placement = Place();
      header.SetInt32(message_header::kTextOffset, placement.position);
      Append(files_, std::move(placement), header, "new");
    } catch (const PostingFailure& f) {
      kind = f.kind();
      failure = f.what();
    }
    const std::string dat = ReadFileBytes(files_.dat);
    if (c.refused) {
      EXPECT_EQ(kind, OutcomeKind::kFailed);
      EXPECT_NE(failure.find("whole header from byte 1083"), std::string::npos) << failure;
      EXPECT_NE(failure.find("tovak-dump --repair"), std::string::npos) << failure;
      EXPECT_EQ(dat, stored_dat);
      EXPECT_EQ(ReadFileBytes(files_.bin), stored_bin);
      EXPECT_FALSE(platform::StampOf(files_.spool)) << "a spool the refused post created stays";
      continue;
    }
    // The torn bytes written over: the file ends on a whole record, the new header's.
    EXPECT_EQ(failure, "");
    ASSERT_EQ(dat.size() % offsets::kHeaderSize, 0u);
    EXPECT_EQ(dat.substr(0, offsets::kHeaderSize), first);
    EXPECT_EQ(Int32At(dat, dat.size() - offsets::kHeaderSize + offsets::kHeaderTextOffset), 21);
  }
}

// A post that fails leaves no file it created: a new base's .BIN, whose text is taken back, and
// its .DAT and the spool, which the post opened for writing and left empty.
TEST_F(MessageBaseTest, AFailedPostLeavesNoFileItCreated) {
  ScopedCurrentDir in(dir_.path());
  using platform::FileOp;
  for (const FileOp fault : {FileOp::kWrite, FileOp::kFlush}) {
    SCOPED_TRACE(fault == FileOp::kWrite ? "the text's write fails" : "the text's flush fails");
    std::remove(files_.dat.c_str());
    std::remove(files_.bin.c_str());
    std::remove(files_.spool.c_str());
    MessageHeaderRecord header;
    header.SetInt32(message_header::kTextLength, 3);
    std::string failure;
    {
      const platform::ScopedFaultHook hook(
          [&](FileOp op, const std::string& path) { return op == fault && path == files_.bin; });
      try {
        Append(files_, Place(), header, "new");
        ADD_FAILURE() << "appended";
      } catch (const PostingFailure& f) {
        failure = f.what();
        EXPECT_EQ(f.kind(), OutcomeKind::kFailed);
      }
    }
    EXPECT_FALSE(platform::StampOf(files_.bin)) << failure;
    EXPECT_FALSE(platform::StampOf(files_.dat)) << failure;
    EXPECT_FALSE(platform::StampOf(files_.spool)) << failure;
  }
}

// Every file the message goes to is opened for writing once, before anything is written, and then
// written through the same handle: one that may not be written refuses the post with its reason
// and nothing written, and a file the refused post created is gone again.
TEST_F(MessageBaseTest, EveryFileIsOpenedForWritingOnceBeforeTheFirstByte) {
  ScopedCurrentDir in(dir_.path());
  using platform::FileOp;
  const std::string stored_dat = HeaderClaiming(1, 10);
  const std::string stored_bin(10, 'a');
  MessageHeaderRecord header;
  header.SetInt32(message_header::kTextLength, 3);
  const struct {
    const char* name;
    std::string refused;  // the file whose opens are refused; empty for none
    bool new_files;       // .BIN and spool missing: the post's opens create them
  } cases[] = {
      {"all writable", "", false},
      {"all writable, new", "", true},
      {"the .BIN", files_.bin, false},
      {"the .DAT", files_.dat, false},
      {"the spool", files_.spool, false},
      {"the new spool", files_.spool, true},
      {"the .DAT, new files", files_.dat, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(files_.dat, stored_dat);
    WriteFileBytes(files_.bin, stored_bin);
    WriteFileBytes(files_.spool, "");
    if (c.new_files) {
      std::remove(files_.bin.c_str());
      std::remove(files_.spool.c_str());
    }
    std::map<std::string, int> opens;
    std::string failure;
    OutcomeKind kind = OutcomeKind::kPosted;
    {
      const platform::ScopedFaultHook hook(
          [&](FileOp op, const std::string& path) {
            if (op != FileOp::kOpen) return false;
            ++opens[path];
            return path == c.refused;
          },
          platform::Cause::kPermissionDenied);
      try {
        Append(files_, Place(), header, "new");
      } catch (const PostingFailure& f) {
        failure = f.what();
        kind = f.kind();
      }
    }
    if (c.refused.empty()) {
      EXPECT_EQ(failure, "");
      EXPECT_EQ(opens[files_.bin], 1);
      EXPECT_EQ(opens[files_.dat], 1);
      // A new .BIN gets NUL bytes up to what the last header claims.
      EXPECT_EQ(ReadFileBytes(files_.bin),
                (c.new_files ? std::string(stored_bin.size(), '\0') : stored_bin) + "new");
      continue;
    }
    EXPECT_EQ(kind, OutcomeKind::kFailed);
    EXPECT_EQ(failure, "Cannot open " + c.refused + ": Permission denied");
    EXPECT_EQ(ReadFileBytes(files_.dat), stored_dat);
    if (c.new_files) {
      EXPECT_FALSE(platform::StampOf(files_.bin)) << "a .BIN the post created stays";
      EXPECT_FALSE(platform::StampOf(files_.spool)) << "a spool the post created stays";
    } else {
      EXPECT_EQ(ReadFileBytes(files_.bin), stored_bin);
      EXPECT_EQ(ReadFileBytes(files_.spool), "");
    }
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
