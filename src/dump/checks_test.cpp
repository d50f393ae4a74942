// The checks on bases and spool files laid byte by byte, whole and with each kind of damage a
// crash, a disk error or a bad restore leaves: the exact lines and the exit status.
#include "dump/checks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/fault_injection.h"
#include "tests/fixture_board.h"
#include "tests/message_files.h"
#include "tests/scoped_temp_dir.h"

namespace tovak::dump {
namespace {

// Laid one after another by BaseOf and SpoolOf, so the first text takes bytes 1-12 of the .BIN,
// the second 13-33 and the third 34-40. In a spool each entry is a 582-byte header followed by its
// text.
const std::vector<std::string> kTexts = {"First text\r\n", "Second, longer text\r\n",
                                         "Third\r\n"};  // 12, 21 and 7 bytes

// What one check left behind. read stays false when the file could not even be opened, and lines
// then holds only the reader's failure line.
struct Outcome {
  std::vector<std::string> lines;  // without the folder
  CheckCounts counts;
  bool read = false;
};

// Runs the check as --check does, with the texts read too, but collects each finding's line
// instead of printing it.
Outcome Check(const ScopedTempDir& dir, const std::string& name) {
  Outcome outcome;
  MessageReader reader;
  if (!reader.Open(dir.File(name)).ok()) {
    outcome.lines.push_back(reader.FailureLine());
    return outcome;
  }
  // The temp folder's own path with its separator. Every line names files through it, so it is cut
  // out to make the expected lines the same wherever the folder lies.
  const std::string prefix = dir.File("");
  outcome.read = CheckMessages(
      &reader, true,
      [&](const Finding& f) {
        std::string line = FindingLine(f);
        // Loops rather than erasing once, since a single line can name both the .DAT and the .BIN.
        for (size_t at; (at = line.find(prefix)) != std::string::npos;)
          line.erase(at, prefix.size());
        outcome.lines.push_back(line);
      },
      &outcome.counts);
  return outcome;
}

// A 582-byte header whose text offset is 1-based into the .BIN. Cases cut it with substr to make
// torn records.
std::string Header(int32_t offset, int32_t length, int32_t sequence) {
  return MessageHeaderBytes(offset, length, sequence);
}

// Cutting the .BIN to 30 bytes leaves messages 2 and 3 past its end, and bytes 13-30 (30 - 12 =
// 18) become nobody's text. In the torn tail, three headers take 3 × 582 = 1746 bytes, so the torn
// one starts at byte 1747. Its 5 text bytes at 41-45 count as unreferenced because a torn header
// points at nothing.
TEST(ChecksTest, BaseFindings) {
  const BaseBytes whole = BaseOf(kTexts);  // texts at 1-12, 13-33, 34-40
  // In the warnings-only case the texts cover 4-6 and 10-11, and the zero-length text at 10
  // overlaps nothing. Of 13 bytes that leaves 1-3, 7-9 and 12-13 unreferenced: 8 bytes in 3 runs.
  // In the last case message 2 holds lone NULs at 15 and 18, which is only a warning. Message 3
  // (34-40) holds a run at 36-37 plus one more at 39, so 3 in all and a problem.
  const struct {
    const char* name;
    std::string dat;
    std::string bin;  // "-" for no .BIN at all
    std::vector<std::string> lines;
    int status;
  } cases[] = {
      {"whole", whole.dat, whole.bin, {}, kStatusWhole},
      {"empty", "", "-", {}, kStatusWhole},
      {"cut .BIN",
       whole.dat,
       whole.bin.substr(0, 30),
       {"GENERAL.DAT: message 2: text at bytes 13-33 lies outside GENERAL.BIN, which has 30 bytes",
        "GENERAL.DAT: message 3: text at bytes 34-40 lies outside GENERAL.BIN, which has 30 bytes",
        "GENERAL.BIN: warning: 18 bytes in 1 run are no message's text (the first at byte 13)"},
       kStatusDamaged},
      {"missing .BIN",
       whole.dat.substr(0, 582),
       "-",
       {"GENERAL.DAT: message 1: text at bytes 1-12 lies outside GENERAL.BIN, which is missing "
        "(read as empty)"},
       kStatusDamaged},
      {"torn .DAT tail",
       whole.dat + Header(41, 5, 45).substr(0, 100),
       whole.bin + "Four\n",
       {"GENERAL.DAT: message 4: torn record at the end of the file: 100 of 582 bytes at byte "
        "1747; --repair cuts it (the spools are looked at only in the board's main folder)",
        "GENERAL.BIN: warning: 5 bytes in 1 run are no message's text (the first at byte 41)"},
       kStatusDamaged},
      {"two headers sharing one text",
       whole.dat + Header(13, 21, 45),
       whole.bin,
       {"GENERAL.DAT: message 4: text at bytes 13-33 overlaps the text of message 2 at bytes "
        "13-33"},
       kStatusDamaged},
      {"a text starting inside another",
       Header(1, 20, 1) + Header(11, 20, 2),
       std::string(30, 'x'),
       {"GENERAL.DAT: message 2: text at bytes 11-30 overlaps the text of message 1 at bytes 1-20"},
       kStatusDamaged},
      {"negative length and offset 0",
       Header(1, -5, 1) + Header(0, 3, 2),
       "abc",
       {"GENERAL.DAT: message 1: text length -5 is negative",
        "GENERAL.DAT: message 2: text offset 0 is not a position in GENERAL.BIN",
        "GENERAL.BIN: warning: 3 bytes in 1 run are no message's text (the first at byte 1)"},
       kStatusDamaged},
      {"unreferenced bytes and a sequence number twice: warnings only",
       Header(4, 3, 7) + Header(10, 0, 8) + Header(10, 2, 7),
       "...abc...de..",
       {"GENERAL.BIN: warning: 8 bytes in 3 runs are no message's text (the first at byte 1)",
        "GENERAL.DAT: warning: message 3: sequence number 7 is also that of message 1"},
       kStatusWhole},
      // A .BIN cut and then padded by a post: the earlier text now ends in NUL bytes.
      {"text ending in NUL bytes",
       whole.dat,
       whole.bin.substr(0, 25) + std::string(8, '\0') + whole.bin.substr(33),
       {"GENERAL.DAT: message 2: text lost: its text holds a run of 8 NUL bytes from byte 26 of "
        "GENERAL.BIN; or the file posted held them (tovak warns of a file with NUL bytes): "
        "compare with what was posted"},
       kStatusDamaged},
      {"NUL bytes apart, and a run in another text",
       whole.dat,
       whole.bin.substr(0, 14) + '\0' + whole.bin.substr(15, 2) + '\0' + whole.bin.substr(18, 17) +
           std::string(2, '\0') + whole.bin.substr(37, 1) + '\0' + whole.bin.substr(39),
       {"GENERAL.DAT: warning: message 2: its text holds 2 NUL bytes, the first at byte 15 of "
        "GENERAL.BIN: text may be lost",
        "GENERAL.DAT: message 3: text lost: its text holds a run of 2 NUL bytes from byte 36 of "
        "GENERAL.BIN (3 NUL bytes in all); or the file posted held them (tovak warns of a file "
        "with NUL bytes): compare with what was posted"},
       kStatusDamaged},
  };
  // Each case gets a fresh folder. A .BIN of "-" is never written, so the reader meets a missing
  // one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.File("GENERAL.DAT"), c.dat));
    if (c.bin != "-") {
      ASSERT_TRUE(WriteFileBytes(dir.File("GENERAL.BIN"), c.bin));
    }
    const Outcome outcome = Check(dir, "GENERAL.DAT");
    // Damage comes out only as findings: the check still reads each of these files to the end and
    // returns true.
    EXPECT_TRUE(outcome.read);
    EXPECT_EQ(outcome.lines, c.lines);
    // Integer division by the header size drops a torn tail, so the 100-byte torn record leaves
    // the count at 3.
    EXPECT_EQ(outcome.counts.messages, static_cast<int64_t>(c.dat.size() / 582));
    EXPECT_EQ(StatusOf(outcome.counts), c.status);
  }
}

// NUL bytes in a text are either text lost since or bytes the posted file held. Where the board's
// spool still holds the same message with the same bytes, they were posted: a warning. Otherwise
// the finding names both.
TEST(ChecksTest, NulBytesTheSpoolHoldsTooWerePosted) {
  // Built with an explicit length of 14 because the literal holds NUL bytes, and a plain const
  // char* would stop at the first one. The 6 NULs follow "Bin", so with the first text taking
  // bytes 1-12 they lie at bytes 16-21 of the .BIN.
  const std::vector<std::string> texts = {"First text\r\n",
                                          std::string("Bin\0\0\0\0\0\0ary\r\n", 14), "Third\r\n"};
  const BaseBytes base = BaseOf(texts);
  const struct {
    const char* name;
    std::string spool;  // "-" for none
    std::vector<std::string> lines;
    int status;
  } cases[] = {
      {"the same entry in the spool",
       SpoolOf(texts),
       {"GENERAL.DAT: warning: message 2: its text holds 6 NUL bytes, as the spool's entry of the "
        "same message does: the file posted held them"},
       kStatusWhole},
      {"the spool's entry has the text",
       SpoolOf({texts[0], "Binary text\r\n", texts[2]}),
       {"GENERAL.DAT: message 2: text lost: its text holds a run of 6 NUL bytes from byte 16 of "
        "GENERAL.BIN; or the file posted held them (tovak warns of a file with NUL bytes): "
        "compare with what was posted"},
       kStatusDamaged},
      {"no spool",
       "-",
       {"GENERAL.DAT: message 2: text lost: its text holds a run of 6 NUL bytes from byte 16 of "
        "GENERAL.BIN; or the file posted held them (tovak warns of a file with NUL bytes): "
        "compare with what was posted"},
       kStatusDamaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.File("GENERAL.DAT"), base.dat));
    ASSERT_TRUE(WriteFileBytes(dir.File("GENERAL.BIN"), base.bin));
    // A directory table whose data folder is the current one.
    SysPathsRecord paths;
    paths.SetText(sys_paths::kMainDir, ".");
    paths.SetText(sys_paths::kDataDir, ".");
    ASSERT_TRUE(WriteFileBytes(dir.File("SYSPATHS.CFG"), Bytes(paths)));
    // In the no-spool case nothing can vouch for the NUL bytes, so the finding stays a problem, as
    // in BaseFindings.
    if (c.spool != "-") {
      ASSERT_TRUE(WriteFileBytes(dir.File("SPOOL.NET"), c.spool));
    }
    ScopedCurrentDir in(dir.path());
    const Outcome outcome = Check(dir, "GENERAL.DAT");
    EXPECT_TRUE(outcome.read);
    // Only a spool entry holding the same bytes turns the problem into a warning. An entry that
    // holds the real text leaves it a problem.
    EXPECT_EQ(outcome.lines, c.lines);
    EXPECT_EQ(StatusOf(outcome.counts), c.status);
  }
}

// The spool's findings are the repair's: the same pieces, byte ranges and counts, each said with
// what --repair does with it (outside the board's main folder no base is looked at).
TEST(ChecksTest, SpoolFindings) {
  const std::string whole = SpoolOf(kTexts);  // entries of 594, 603 and 589 bytes
  // The entries are 582 + 12, 582 + 21 and 582 + 7 bytes, so the whole file is 1786 bytes and
  // anything appended starts at byte 1787. The by-hand advice names how many leading bytes to
  // keep.
  const std::string by_hand = "; by hand, where the repair cannot run: cut the file to its first ";
  const std::string not_looked =
      "; --repair drops them: its base is looked at only in the board's main folder; check it "
      "there";
  // A header cut at 300 bytes reaches the sequence number and so names message 45; one cut at 100
  // does not. For the torn text, the last entry loses 3 of its 7 text bytes, leaving 589 - 3 = 586
  // bytes that start at 594 + 603 + 1 = 1198. For the old tear, the 592 bytes of the 5000-length
  // entry end at 1186, so the two whole entries after it take 1187-2378 (603 + 589 = 1192).
  const struct {
    const char* name;
    std::string spool;
    std::vector<std::string> lines;
    int64_t messages;
  } cases[] = {
      {"whole", whole, {}, 3},
      {"torn header",
       whole + Header(41, 5, 45).substr(0, 100),
       {"SPOOL.NET: message 4: no whole entry, 100 bytes from byte 1787: --repair drops them" +
        by_hand + "1786 bytes"},
       3},
      {"torn header through its sequence number",
       whole + Header(41, 5, 45).substr(0, 300),
       {"SPOOL.NET: message 4: torn entry of message 45 from Sysop, subject \"Test\" (cut "
        "short), 300 bytes from byte 1787: the header is cut short, 300 of 582 bytes" +
        not_looked + by_hand + "1786 bytes"},
       3},
      {"torn text",
       whole.substr(0, whole.size() - 3),
       {"SPOOL.NET: message 3: torn entry of message 44 of GENERAL, subject \"Test\", 586 bytes "
        "from byte 1198: the text is cut short, 4 of 7 bytes" +
        not_looked + by_hand + "1197 bytes"},
       3},
      {"negative length",
       whole.substr(0, 594) + Header(13, -1, 43) + "rest of the file",
       {"SPOOL.NET: message 2: no whole entry, 598 bytes from byte 595: --repair drops them" +
        by_hand + "594 bytes"},
       1},
      {"a length no entry has",
       whole.substr(0, 594) + Header(13, (1 << 20) + 1, 43) + "rest",
       {"SPOOL.NET: message 2: no whole entry, 586 bytes from byte 595: --repair drops them" +
        by_hand + "594 bytes"},
       1},
      // An old tear: a program that appended at the end wrote whole entries after a torn one.
      {"old tear",
       whole.substr(0, 594) + Header(13, 5000, 99) + std::string(10, 't') + whole.substr(594),
       {"SPOOL.NET: message 2: torn entry of message 99 of GENERAL, subject \"Test\", 592 bytes "
        "from byte 595: the text is cut short, 10 of 5000 bytes" +
            not_looked,
        "SPOOL.NET: warning: 2 whole entries after the damage, bytes 1187-2378: --repair keeps "
        "them"},
       4},
      // A tear in the middle: an entry cut to 400 bytes, the two whole entries after it kept.
      {"a tear in the middle",
       whole.substr(0, 594) + Header(13, 5, 50).substr(0, 400) + whole.substr(594),
       {"SPOOL.NET: message 2: torn entry of message 50 from Sysop, subject \"Test\", 400 bytes "
        "from byte 595: the header is cut short, 400 of 582 bytes" +
            not_looked,
        "SPOOL.NET: warning: 2 whole entries after the damage, bytes 995-2186: --repair keeps "
        "them"},
       3},
      // What a power cut can leave: an append's length kept, its bytes read as NUL.
      {"NUL tail",
       whole + std::string(1000, '\0'),
       {"SPOOL.NET: message 4: no whole entry, 1000 bytes from byte 1787, only NUL bytes: "
        "--repair drops them" +
        by_hand + "1786 bytes"},
       3},
  };
  // messages counts the headers that can start an entry. The headers of the torn text and of the
  // old tear count; one with a negative or impossible length, or one cut short, does not.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.File("SPOOL.NET"), c.spool));
    const Outcome outcome = Check(dir, "SPOOL.NET");
    EXPECT_TRUE(outcome.read);
    EXPECT_EQ(outcome.lines, c.lines);
    EXPECT_EQ(outcome.counts.messages, c.messages);
    // Every case here that writes lines has a problem among them, so the status follows from
    // whether any line was written.
    EXPECT_EQ(StatusOf(outcome.counts), c.lines.empty() ? kStatusWhole : kStatusDamaged);
  }
}

// Where the repair would refuse (a program holds the damaged spool open for writing), the check
// says so.
TEST(ChecksTest, ASpoolAWriterHoldsOpenIsSaidToWaitForTheRepair) {
  ScopedTempDir dir;
  const std::string whole = SpoolOf(kTexts);
  ASSERT_TRUE(WriteFileBytes(dir.File("SPOOL.NET"), whole.substr(0, whole.size() - 3)));
  // Opened for appending and left open across the check, so the spool has a writer while it is
  // read. It is closed only after the check returns.
  std::FILE* writer = std::fopen(dir.File("SPOOL.NET").c_str(), "ab");
  ASSERT_NE(writer, nullptr);
  const Outcome outcome = Check(dir, "SPOOL.NET");
  std::fclose(writer);
  // The writer warning comes after the torn-entry finding, so only the last line is compared.
  ASSERT_FALSE(outcome.lines.empty());
  EXPECT_EQ(outcome.lines.back(),
            "SPOOL.NET: warning: another program holds it open for writing: --repair refuses "
            "until it has closed it");
}

TEST(ChecksTest, ReadErrorsStopTheCheckAndSayWhere) {
  ScopedTempDir dir;
  const BaseBytes base = BaseOf(kTexts);
  ASSERT_TRUE(WriteFileBytes(dir.File("GENERAL.DAT"), base.dat));
  ASSERT_TRUE(WriteFileBytes(dir.File("GENERAL.BIN"), base.bin));
  MessageReader reader;
  ASSERT_TRUE(reader.Open(dir.File("GENERAL.DAT")).ok());
  CheckCounts counts;
  {
    // Inside this scope every read of a path ending in .BIN fails as if locked. The .DAT still
    // reads, so the failure lands on the first text, at byte 1.
    const platform::ScopedFaultHook faults(
        [](platform::FileOp op, const std::string& path) {
          return op == platform::FileOp::kRead && path.ends_with(".BIN");
        },
        platform::Cause::kLocked);
    // The first failed read stops the check, which returns false; counts then cover only what was
    // read.
    EXPECT_FALSE(CheckMessages(
        &reader, true, [](const Finding&) {}, &counts));
  }
  // FailureLine holds the full path, since nothing strips the folder here as Check does.
  EXPECT_EQ(reader.FailureLine(),
            dir.File("GENERAL.BIN") + ": read error at byte 1: Locked by another program");
}

TEST(ChecksTest, LinesForOperators) {
  EXPECT_EQ(FindingLine({Severity::kProblem, "A.DAT", 3, "bad"}), "A.DAT: message 3: bad");
  EXPECT_EQ(FindingLine({Severity::kWarning, "A.BIN", 0, "odd"}), "A.BIN: warning: odd");
  // The noun follows its count ("1 message", "0 problems"), and a message number of 0 drops the
  // "message N:" part.
  EXPECT_EQ(SummaryLine("A.DAT", {1, 0, 2}), "A.DAT: 1 message, 0 problems, 2 warnings");
}

}  // namespace
}  // namespace tovak::dump
