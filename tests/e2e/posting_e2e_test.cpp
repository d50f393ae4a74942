// End-to-end: the real program as a process on fixture boards, checking the console bytes, the
// exit code and every file of the board byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "common/program_version.h"
#include "tests/board_offsets.h"
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/program_runner.h"
#include "tests/fixture_board.h"
#include "tests/scoped_temp_dir.h"

namespace tovak {
namespace {

namespace fs = std::filesystem;

const std::string kSignature = std::string("Posted by Tovak v") + kProgramVersion + "\r\n";
const std::string kNews = "Weekly news.\r\n\r\nThe door games are back.  \r\n\r\n  \r\n";
const std::string kNewsBody =
    "Weekly news.\r\n\r\nThe door games are back.\r\n\r\n\r\n" + kSignature;
const std::string kTagline1 = "... A board without taglines is like a day without coffee.";

// The /DB value of a command line.
std::string DbOf(const std::string& arguments) {
  const size_t at = arguments.find("/DB=") + 4;
  return arguments.substr(at, arguments.find(' ', at) - at);
}

std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// What a header written by the program must hold, packed here from the board's offsets.
struct ExpectedHeader {
  int32_t user_number = 1;
  std::string poster_name = "Sysop";
  std::string system_id = "1234";
  int32_t timestamp = 1372442709;
  int32_t sequence_number = 42;
  std::string subject = "No Subject [Tovak]";
  std::string date_text = "Fri Jun 28, 2013 14:05:09 -0400";
  std::string database_name = "GENERAL ";
  int32_t text_offset = 1;
  int32_t text_length = 0;

  std::string Bytes() const {
    std::string h(offsets::kHeaderSize, '\0');
    auto text = [&](size_t at, size_t width, const std::string& s) {
      h.replace(at, width, Padded(s.substr(0, std::min(s.size(), width)), width));
    };
    h = WithInt32At(h, offsets::kHeaderUserNumber, user_number);
    text(offsets::kHeaderPosterName, 40, poster_name);
    text(48, 40, "");
    text(offsets::kHeaderSystemId, 80, system_id);
    text(168, 80, "");
    h[offsets::kHeaderMarker] = 1;
    h = WithInt32At(h, offsets::kHeaderTimestamp, timestamp);
    h = WithInt32At(h, offsets::kHeaderSequenceNumber, sequence_number);
    text(offsets::kHeaderSubject, 64, subject);
    text(offsets::kHeaderDateText, 40, date_text);
    text(382, 12, "");
    text(394, 64, "");
    text(offsets::kHeaderDatabaseName, 8, database_name);
    h = WithInt32At(h, offsets::kHeaderTextOffset, text_offset);
    h = WithInt32At(h, offsets::kHeaderTextLength, text_length);
    return h;
  }
};

class PostingTest : public ::testing::Test {
 protected:
  PostingTest() : runner_(ProgramRunner::FromEnvironment()) {}

  // A board in its own subfolder of the test's folder, with NEWS.TXT in its main directory.
  BuiltBoard Board(const std::string& name, const BoardSpec& plan = {}) {
    BuiltBoard board = tovak::Board(runner_, dir_.File(name), plan);
    EXPECT_TRUE(board.ok()) << board.error;
    WriteFileBytes(board.MainFile("NEWS.TXT"), kNews);
    return board;
  }

  RunResult Run(const BuiltBoard& board, const std::string& arguments) {
    RunResult result = runner_.Run(board.main_dir, arguments);
    std::string why;
    EXPECT_TRUE(runner_.EndFits(result, &why)) << arguments << ": " << why;
    return result;
  }

  // Checks what a run writes with the frozen clock, and on the real clock (under wine, or the
  // static program) that the time fields agree with each other and with the time of the test.
  void ExpectTimeFields(const std::string& header, const ExpectedHeader& expected) {
    const std::string date_text = header.substr(offsets::kHeaderDateText, 40);
    if (runner_.clock_frozen()) {
      EXPECT_EQ(Int32At(header, offsets::kHeaderTimestamp), expected.timestamp);
      EXPECT_EQ(date_text, Padded(expected.date_text, 40));
      return;
    }
    // "Fri Jun 28, 2013 14:05:09 -0400": the local time less the offset is the timestamp.
    std::tm tm{};
    ASSERT_NE(strptime(date_text.c_str(), "%a %b %d, %Y %H:%M:%S", &tm), nullptr) << date_text;
    const int offset = std::stoi(date_text.substr(26, 5));
    const int64_t local = static_cast<int64_t>(timegm(&tm));
    const int64_t utc = local - (offset / 100 * 3600 + offset % 100 * 60);
    EXPECT_LE(std::llabs(Int32At(header, offsets::kHeaderTimestamp) - utc), 1) << date_text;
    EXPECT_LE(std::llabs(utc - static_cast<int64_t>(std::time(nullptr))), 300) << date_text;
  }

  // The header and text of one message, checked field by field with the time fields apart.
  void ExpectHeader(const std::string& actual, ExpectedHeader expected) {
    ASSERT_EQ(actual.size(), offsets::kHeaderSize);
    ExpectTimeFields(actual, expected);
    if (!runner_.clock_frozen()) {
      expected.timestamp = Int32At(actual, offsets::kHeaderTimestamp);
      expected.date_text = actual.substr(offsets::kHeaderDateText, 40);
      // $date and $time in the subject follow the run's clock.
      expected.subject = actual.substr(offsets::kHeaderSubject, 64);
    }
    EXPECT_EQ(actual, expected.Bytes());
  }

  std::string LogLine(const std::string& rest) const {
    return std::string(runner_.program_name()) + " v" + kProgramVersion + "  " + rest;
  }

  ProgramRunner runner_;
  ScopedTempDir dir_;
};

TEST_F(PostingTest, HelpAndVersionAnswerAnywhereWithoutTouchingFiles) {
  const std::string no_board =
      "Cannot find SYSPATHS.CFG! Make sure Tovak is in your NELB main directory.";
  // The native program also answers as a Linux tool does, when that is the only argument; the
  // Windows program knows its own options only.
  const bool native = !runner_.under_wine();
  const struct {
    const char* arguments;
    std::string closing;
  } cases[] = {
      {"--help", native ? kHelp : no_board},
      {"-h", native ? kHelp : no_board},
      {"--version", native ? kProgramVersion : no_board},
      {"--version --help", no_board},
      {"-H", no_board},
      {"/?", kHelp},
      {"/? /VER /FILE=NEWS.TXT /DB=GENERAL", kHelp},
      {"/VER", kProgramVersion},
      {"/ver", kProgramVersion},
      {"/Ver", kProgramVersion},
      {"/VERSION=x", kProgramVersion},
      {"/VERS", "Cannot find SYSPATHS.CFG! Make sure Tovak is in your NELB main directory."},
      {"", "Cannot find SYSPATHS.CFG! Make sure Tovak is in your NELB main directory."},
  };
  const std::string empty = dir_.File("empty");
  fs::create_directories(empty);
  for (const auto& c : cases) {
    const RunResult result = runner_.Run(empty, c.arguments);
    std::string why;
    EXPECT_TRUE(runner_.EndFits(result, &why)) << c.arguments << ": " << why;
    EXPECT_EQ(result.output, kBanner + c.closing + "\r\n") << c.arguments;
    EXPECT_TRUE(fs::is_empty(empty)) << c.arguments;
  }
}

TEST_F(PostingTest, ConfigurationMessages) {
  {
    BoardSpec plan;
    plan.main_dir_text = runner_.PathAsSeen(dir_.File("gone"));
    const BuiltBoard board = Board("a", plan);
    EXPECT_EQ(Run(board, "/FILE=NEWS.TXT /DB=GENERAL").output,
              kBanner + runner_.PathAsSeen(dir_.File("gone")) +
                  " is an invalid directory! Check your path settings in Setwise.\r\n");
  }
  {
    BoardSpec plan;
    plan.omit = {"MAIN.CFG"};
    const BuiltBoard board = Board("b", plan);
    EXPECT_EQ(Run(board, "/FILE=NEWS.TXT /DB=GENERAL").output,
              kBanner + "Cannot find " + runner_.PathAsSeen(board.main_dir) +
                  "\\MAIN.CFG! Check your path settings in Setwise.\r\n");
    EXPECT_FALSE(fs::exists(board.MainFile("KQZERROR.LOG")));
  }
}

TEST_F(PostingTest, EveryRefusalEndsWithItsLineAndWritesNoMessage) {
  const struct {
    const char* arguments;
    const char* closing;
  } cases[] = {
      {"", nullptr},  // the option help
      {"/FILE=NEWS.TXT", nullptr},
      {"/DB=GENERAL", nullptr},
      {"/FILE=MISSING.TXT /DB=GENERAL", "File was not found."},
      {"/FILE=DATA /DB=GENERAL", "File was not found."},
      {"/FILE=*.NOPE /DB=GENERAL", "File was not found."},
      {"/FILE=*.TXT /DB=GENERAL", "Wildcards are not permitted."},
      {"/FILE=NEWS.TXT /DB=GENERAL /FROM=Nobody", "User was not found."},
      {"/FILE=NEWS.TXT /DB=GENERAL /FROM=.5", "User number is not valid."},
      {"/FILE=NEWS.TXT /DB=GENERAL /FROM=-3", "User number is not valid."},
      {"/FILE=NEWS.TXT /DB=GENERAL /FROM=5", "User number is not valid."},
      {"/FILE=NEWS.TXT /DB=NOPE", "Database was not found."},
      {"/FILE=NEWS.TXT /DB=GENERAL12", "Database was not found."},
  };
  int n = 0;
  for (const auto& c : cases) {
    const BuiltBoard board = Board("c" + std::to_string(n++));
    const Snapshot before = TakeSnapshot(board.main_dir);
    const RunResult result = Run(board, c.arguments);
    EXPECT_EQ(result.output, kBanner + (c.closing ? c.closing : kHelp) + "\r\n") << c.arguments;
    // Only the version stamp changes; the backup of the directory table is rewritten as it was.
    EXPECT_EQ(Changed(before, TakeSnapshot(board.main_dir)), std::set<std::string>{"KQZDATA.DAT"})
        << c.arguments;
  }
}

TEST_F(PostingTest, CompletePostWritesEveryFile) {
  const BuiltBoard board = Board("p");
  const Snapshot before = TakeSnapshot(board.main_dir);
  const RunResult result =
      Run(board, "/FILE=NEWS.TXT /DB=general /FROM= sysop  /SUBJECT=News for $date at $time");
  EXPECT_EQ(result.output, kBanner + kPosted + "\r\n");
  const Snapshot after = TakeSnapshot(board.main_dir);

  EXPECT_EQ(Changed(before, after),
            (std::set<std::string>{"KQZDATA.DAT", "DATA/DBSEQ.DAT", "DATA/STATKORB.DAT",
                                   "DATA/USERFILE.DAT", "DATA/SPOOL.NET", "MSGS/general.BIN",
                                   "MSGS/general.DAT"}));

  const std::string body = kNewsBody + "\r\n\r\n" + kTagline1 + "\r\n";
  EXPECT_EQ(after.at("MSGS/general.BIN"), body);
  ExpectedHeader expected;
  expected.subject = "News for 06/28/2013 at 14:05:09";
  expected.text_length = static_cast<int32_t>(body.size());
  const std::string& header = after.at("MSGS/general.DAT");
  ExpectHeader(header, expected);
  EXPECT_EQ(after.at("DATA/SPOOL.NET"), header + body);

  EXPECT_EQ(after.at("DATA/DBSEQ.DAT"), WithInt32At(std::string(4, '\0'), 0, 42));
  const std::string& stats = before.at("DATA/STATKORB.DAT");
  EXPECT_EQ(after.at("DATA/STATKORB.DAT"),
            WithInt32At(WithInt32At(stats, offsets::kStatsPostCounterA, 5121),
                        offsets::kStatsPostCounterB, 735));
  // Only the poster's two counters change: PostCount +1, PostValueTotal + PostValue (5).
  const std::string& users = before.at("DATA/USERFILE.DAT");
  EXPECT_EQ(after.at("DATA/USERFILE.DAT"),
            WithInt32At(WithInt32At(users, offsets::kUserPostCount, 1521),
                        offsets::kUserPostValueTotal, 7605));
  std::string kqz = before.at("KQZDATA.DAT");
  kqz.replace(offsets::kVersionTableTovakSlot, 15, Padded(kProgramVersion, 15));
  EXPECT_EQ(after.at("KQZDATA.DAT"), kqz);
  EXPECT_EQ(after.at("SYSPATHS.BAK"), after.at("SYSPATHS.CFG"));

  // A second post continues both files.
  EXPECT_EQ(Run(board, "/FILE=NEWS.TXT /DB=general").output, kBanner + kPosted + "\r\n");
  const Snapshot second = TakeSnapshot(board.main_dir);
  const std::string& dat = second.at("MSGS/general.DAT");
  ASSERT_EQ(dat.size(), 2 * offsets::kHeaderSize);
  EXPECT_EQ(dat.substr(0, offsets::kHeaderSize), header);
  EXPECT_EQ(second.at("MSGS/general.BIN"), body + body);
  expected.subject = "No Subject [Tovak]";
  expected.sequence_number = 43;
  expected.text_offset = static_cast<int32_t>(body.size()) + 1;
  ExpectHeader(dat.substr(offsets::kHeaderSize), expected);
}

TEST_F(PostingTest, SecondPostContinuesTheBaseAndRepairsAPartialRecord) {
  const BuiltBoard board = Board("q");
  // One header that claims the 1000 bytes of text, and a partial record after it.
  const std::string old_dat = WithInt32At(WithInt32At(std::string(offsets::kHeaderSize, 'D'),
                                                      offsets::kHeaderTextOffset, 1),
                                          offsets::kHeaderTextLength, 1000) +
                              std::string(418, 'x');
  const std::string old_bin(1000, 'B');
  WriteFileBytes(board.MessageBaseFile("GENERAL.DAT"), old_dat);
  WriteFileBytes(board.MessageBaseFile("GENERAL.BIN"), old_bin);
  const auto names = [&board] {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(board.message_base_dir)) {
      found.insert(entry.path().filename().string());
    }
    return found;
  };
  const std::set<std::string> names_before = names();
  // Typed in another letter case, the names still reach the board's own files.
  EXPECT_EQ(Run(board, "/file=News.txt /db=general").output, kBanner + kPosted + "\r\n");
  EXPECT_EQ(names(), names_before);

  const std::string dat = ReadFileBytes(board.MessageBaseFile("GENERAL.DAT"));
  ASSERT_EQ(dat.size(), 1164u);
  EXPECT_EQ(dat.substr(0, offsets::kHeaderSize), old_dat.substr(0, offsets::kHeaderSize));
  const std::string body = kNewsBody + "\r\n\r\n" + kTagline1 + "\r\n";
  ExpectedHeader expected;
  expected.text_offset = 1001;
  expected.text_length = static_cast<int32_t>(body.size());
  ExpectHeader(dat.substr(offsets::kHeaderSize), expected);
  EXPECT_EQ(ReadFileBytes(board.MessageBaseFile("GENERAL.BIN")), old_bin + body);
}

TEST_F(PostingTest, PosterNameAndQueueFollowTheDatabaseAndOptions) {
  const struct {
    const char* arguments;
    const char* poster_name;
    int32_t user_number;
    const char* queue;
    const char* database_name;
  } cases[] = {
      {"/DB=SYSOP", "Mara Lindqvist", 1, "SPOOL.NET", "SYSOP   "},
      {"/DB=ANON", "Anonymous", 1, "VALIDATE.0", "ANON    "},
      {"/DB=ANON /ALTHANDLE=Guest Star", "Guest Star", 1, "VALIDATE.0", "ANON    "},
      {"/DB=GENERAL /ALTHANDLE", "1", 1, "SPOOL.NET", "GENERAL "},
      {"/DB=GENERAL /FROM=2", "Night Owl", 2, "SPOOL.NET", "GENERAL "},
      {"/DB=GENERAL /FROM=2.5", "Night Owl", 2, "SPOOL.NET", "GENERAL "},
      {"/DB=GENERAL /FROM=3.5", "Gray Fox", 4, "SPOOL.NET", "GENERAL "},
      {"/DB=GENERAL /FROM=007", "", 0, nullptr, nullptr},  // user 7 of 4
      {"/DB=GENERAL /FROM=\xE9LODIE", "\xC9lodie", 3, "SPOOL.NET", "GENERAL "},
  };
  int n = 0;
  for (const auto& c : cases) {
    // cmd.exe reads a batch file in the console's code page, so an accented handle typed there
    // reaches the program as another letter; the native run covers the letter case of handles.
    if (runner_.under_wine() && c.user_number == 3) continue;
    const BuiltBoard board = Board("n" + std::to_string(n++));
    const std::string users_before = ReadFileBytes(board.DataFile("USERFILE.DAT"));
    const RunResult result = Run(board, std::string("/FILE=NEWS.TXT ") + c.arguments);
    if (c.queue == nullptr) {
      EXPECT_EQ(result.output, kBanner + "User number is not valid.\r\n") << c.arguments;
      continue;
    }
    EXPECT_EQ(result.output, kBanner + kPosted + "\r\n") << c.arguments;
    const std::string db = DbOf(c.arguments);
    const std::string header = ReadFileBytes(board.MessageBaseFile(db + ".DAT"));
    ASSERT_EQ(header.size(), offsets::kHeaderSize) << c.arguments;
    EXPECT_EQ(header.substr(offsets::kHeaderPosterName, 40), Padded(c.poster_name, 40))
        << c.arguments;
    EXPECT_EQ(Int32At(header, 0), c.user_number) << c.arguments;
    EXPECT_EQ(header.substr(offsets::kHeaderDatabaseName, 8), c.database_name) << c.arguments;
    const std::string queue = ReadFileBytes(board.DataFile(c.queue));
    EXPECT_EQ(queue.substr(0, offsets::kHeaderSize), header) << c.arguments;
    const std::string other = std::string(c.queue) == "SPOOL.NET" ? "VALIDATE.0" : "SPOOL.NET";
    EXPECT_FALSE(fs::exists(board.DataFile(other))) << c.arguments;
    // The counters of the real poster rise, whatever name the post carries.
    const std::string users = ReadFileBytes(board.DataFile("USERFILE.DAT"));
    const size_t record = (c.user_number - 1) * offsets::kUserSize;
    EXPECT_EQ(Int32At(users, record + offsets::kUserPostCount),
              Int32At(users_before, record + offsets::kUserPostCount) + 1);
    EXPECT_EQ(Int32At(users, record + offsets::kUserPostValueTotal),
              Int32At(users_before, record + offsets::kUserPostValueTotal) + 5);
  }
}

// A Linux terminal or crontab types UTF-8; the board's text is Windows-1252. Values that are
// valid UTF-8 are turned, anything else is taken as the bytes given; the text file never is.
TEST_F(PostingTest, CommandLineTextInUtf8IsStoredInTheBoardsCodePage) {
  // Under wine the command line passes through cmd.exe's code page: only the native run is ours.
  if (runner_.under_wine()) GTEST_SKIP() << "the Windows program gets its code page from Windows";
  const struct {
    const char* options;
    const char* poster_name;
    int32_t user_number;
    const char* subject;
  } cases[] = {
      {"/FROM=\xC3\x89lodie /SUBJECT=Caf\xC3\xA9", "\xC9lodie", 3, "Caf\xE9"},
      {"/FROM=\xC3\xA9LODIE /SUBJECT=Caf\xE9", "\xC9lodie", 3, "Caf\xE9"},  // 1252 bytes kept
      {"/FROM=\xC9lodie /ALTHANDLE=Zo\xC3\xAB \xE2\x98\x83", "Zo\xEB ?", 3, "No Subject [Tovak]"},
      {"/SUBJECT=\xE2\x82\xAC \xC3\x28 /ALTHANDLE=\xE2\x80\x9Cq\xE2\x80\x9D", "\x93q\x94", 1,
       "\xE2\x82\xAC \xC3\x28"},  // invalid UTF-8: the whole value as given
  };
  int n = 0;
  for (const auto& c : cases) {
    const BuiltBoard board = Board("u" + std::to_string(n++));
    const std::string text = "Caf\xC3\xA9 au lait\r\n";
    WriteFileBytes(board.MainFile("NEWS.TXT"), text);
    const RunResult result = Run(board, std::string("/FILE=NEWS.TXT /DB=GENERAL ") + c.options);
    ASSERT_EQ(result.output, kBanner + kPosted + "\r\n") << c.options;
    const std::string header = ReadFileBytes(board.MessageBaseFile("GENERAL.DAT"));
    ASSERT_EQ(header.size(), offsets::kHeaderSize);
    EXPECT_EQ(Int32At(header, 0), c.user_number) << c.options;
    EXPECT_EQ(header.substr(offsets::kHeaderPosterName, 40), Padded(c.poster_name, 40));
    EXPECT_EQ(header.substr(offsets::kHeaderSubject, 64), Padded(c.subject, 64));
    EXPECT_TRUE(ReadFileBytes(board.MessageBaseFile("GENERAL.BIN")).starts_with(text));
  }
}

TEST_F(PostingTest, BodyTaglineAndLengthLimit) {
  const std::string big(40000, 'x');
  const struct {
    const char* name;
    std::string text;
    std::set<std::string> omit;
    const char* db;
    std::string body;
    int64_t sparse_size = 0;  // the text file grown to this length with NULs, when not 0
  } cases[] = {
      {"empty", "", {}, "SYSOP", "\r\n\r\n\r\n" + kSignature},
      {"notagfile", kNews, {"TAGLINE.1"}, "GENERAL", kNewsBody},
      {"negtag", kNews, {}, "NEWS", kNewsBody},
      {"tag2",
       "a \r\n",
       {},
       "ANON",
       "a\r\n\r\n\r\n" + kSignature +
           "\r\n\r\n--- Sent from the back room of the NELB test board\r\n"},
      {"lonecr", "line\r\n\r", {}, "SYSOP", "line\r\n\r\r\n\r\n\r\n" + kSignature},
      {"long", big, {}, "SYSOP", big.substr(0, 30000)},
      // Only the part that can be stored is read, so the largest file posts like any other.
      {"huge", big, {}, "SYSOP", big.substr(0, 30000), (int64_t{1} << 31) - 1},
      {"hugeshort", "ab", {}, "SYSOP", "ab" + std::string(29998, '\0'), (int64_t{1} << 31) - 1},
  };
  int n = 0;
  for (const auto& c : cases) {
    BoardSpec plan;
    plan.omit = c.omit;
    const BuiltBoard board = Board("b" + std::to_string(n++), plan);
    WriteFileBytes(board.MainFile("NEWS.TXT"), c.text);
    if (c.sparse_size != 0) fs::resize_file(board.MainFile("NEWS.TXT"), c.sparse_size);
    EXPECT_EQ(Run(board, std::string("/FILE=NEWS.TXT /DB=") + c.db).output,
              kBanner + kPosted + "\r\n")
        << c.name;
    const std::string bin = ReadFileBytes(board.MessageBaseFile(std::string(c.db) + ".BIN"));
    EXPECT_EQ(bin, c.body) << c.name;
    const std::string dat = ReadFileBytes(board.MessageBaseFile(std::string(c.db) + ".DAT"));
    ASSERT_EQ(dat.size(), offsets::kHeaderSize) << c.name;
    EXPECT_EQ(Int32At(dat, offsets::kHeaderTextLength), static_cast<int32_t>(c.body.size()))
        << c.name;
  }
}

TEST_F(PostingTest, MissingCountersAndNetworkFileAreCreatedOrDefaulted) {
  BoardSpec plan;
  plan.omit = {"STATKORB.DAT", "DBSEQ.DAT", "NET.1"};
  const BuiltBoard board = Board("m", plan);
  EXPECT_EQ(Run(board, "/FILE=NEWS.TXT /DB=SYSOP").output, kBanner + kPosted + "\r\n");
  std::string stats(offsets::kStatsSize, '\0');
  EXPECT_EQ(ReadFileBytes(board.DataFile("STATKORB.DAT")),
            WithInt32At(WithInt32At(stats, offsets::kStatsPostCounterA, 1),
                        offsets::kStatsPostCounterB, 1));
  EXPECT_EQ(ReadFileBytes(board.DataFile("DBSEQ.DAT")), WithInt32At(std::string(4, '\0'), 0, 2));
  const std::string header = ReadFileBytes(board.MessageBaseFile("SYSOP.DAT"));
  ASSERT_EQ(header.size(), offsets::kHeaderSize);
  EXPECT_EQ(header.substr(offsets::kHeaderSystemId, 80), Padded("0", 80));
  EXPECT_EQ(Int32At(header, offsets::kHeaderSequenceNumber), 2);
  // The missing statistics file is logged by its reader; the post still succeeds.
  const auto log = ErrorLogEntries(board.MainFile("KQZERROR.LOG"));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("modNELB GetStatKorbDat - ", 0), 0u) << log[0];
}

// Failures of the run's own steps end in "An error has occurred." and one log line; a message
// is never half-stored and no header points at text that is not there.
TEST_F(PostingTest, FailuresEndInTheErrorPathWithoutTornFiles) {
  const struct {
    const char* name;
    const char* arguments;
    std::function<void(const BuiltBoard&)> damage;
    std::set<std::string> changed;  // besides KQZDATA.DAT and SYSPATHS.BAK
  } cases[] = {
      {"overflow", "/FROM=99999999999", [](const BuiltBoard&) {}, {}},
      // A <db>.BIN that cannot be measured stops the post before a sequence number is drawn.
      {"nomsgdir", "", [](const BuiltBoard& b) { fs::remove_all(b.message_base_dir); }, {}},
      {"bindir",
       "",
       [](const BuiltBoard& b) { fs::create_directory(b.MessageBaseFile("GENERAL.BIN")); },
       {}},
      // A spool that cannot be opened for writing stops the post before anything is written.
      {"spooldir",
       "",
       [](const BuiltBoard& b) { fs::create_directory(b.DataFile("SPOOL.NET")); },
       {}},
      {"bigbin",
       "",
       [](const BuiltBoard& b) {
         WriteFileBytes(b.MessageBaseFile("GENERAL.BIN"), "");
         fs::resize_file(b.MessageBaseFile("GENERAL.BIN"), int64_t{1} << 31);
       },
       {}},
      // The 2 GiB bound is checked where the text is appended, after the sequence number.
      {"nearbin",
       "",
       [](const BuiltBoard& b) {
         WriteFileBytes(b.MessageBaseFile("GENERAL.BIN"), "");
         fs::resize_file(b.MessageBaseFile("GENERAL.BIN"), (int64_t{1} << 31) - 100);
       },
       {"DATA/DBSEQ.DAT"}},
      {"bigtext",
       "",
       [](const BuiltBoard& b) { fs::resize_file(b.MainFile("NEWS.TXT"), int64_t{1} << 31); },
       {}},
  };
  int n = 0;
  for (const auto& c : cases) {
    const BuiltBoard board = Board("f" + std::to_string(n++));
    c.damage(board);
    const Snapshot before = TakeSnapshot(board.main_dir);
    const RunResult result = Run(board, std::string("/FILE=NEWS.TXT /DB=GENERAL ") + c.arguments);
    EXPECT_EQ(result.output, kBanner + "An error has occurred.\r\n") << c.name;
    std::set<std::string> changed = c.changed;
    changed.insert({"KQZDATA.DAT", "KQZERROR.LOG"});
    EXPECT_EQ(Changed(before, TakeSnapshot(board.main_dir)), changed) << c.name;
    const auto log = ErrorLogEntries(board.MainFile("KQZERROR.LOG"));
    ASSERT_EQ(log.size(), 1u) << c.name;
    EXPECT_EQ(log[0].rfind("modStartup Main - ", 0), 0u) << log[0];
  }
}

// A user file the run may read but not write: the run locks through a read-only handle, posts,
// and logs the failed record update.
TEST_F(PostingTest, UserFileThatCannotBeWritten) {
  const BuiltBoard board = Board("ro");
  const Snapshot before = TakeSnapshot(board.main_dir);
  RunResult result;
  {
    ImmutableFile users(board.DataFile("USERFILE.DAT"));
    if (!users.set()) GTEST_SKIP() << "files cannot be made immutable here";
    result = Run(board, "/FILE=NEWS.TXT /DB=GENERAL");
  }
  const std::set<std::string> changed = Changed(before, TakeSnapshot(board.main_dir));
  EXPECT_FALSE(changed.count("DATA/USERFILE.DAT"));
  const auto log = ErrorLogEntries(board.MainFile("KQZERROR.LOG"));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(result.output, kBanner + kPosted + "\r\n");
  EXPECT_EQ(log[0], "modNELB PutUser - Permission denied");
  EXPECT_EQ(ReadFileBytes(board.MessageBaseFile("GENERAL.DAT")).size(), offsets::kHeaderSize);
}

// Three posts, then 40 bytes cut off the end of GENERAL.BIN (a crash, or a restore from an older
// copy). The fourth text must not start inside the third's: the gap is filled and logged, and
// every header still locates its own text.
TEST_F(PostingTest, ACutBinNeverLetsOneTextRunIntoAnother) {
  const BuiltBoard board = Board("cut");
  for (int i = 1; i <= 3; ++i) {
    WriteFileBytes(board.MainFile("NEWS.TXT"), "Message " + std::to_string(i) + "\r\n");
    ASSERT_EQ(Run(board, "/FILE=NEWS.TXT /DB=GENERAL").output, kBanner + kPosted + "\r\n");
  }
  const std::string bin_path = board.MessageBaseFile("GENERAL.BIN");
  const std::string whole = ReadFileBytes(bin_path);
  const std::string cut = whole.substr(0, whole.size() - 40);
  WriteFileBytes(bin_path, cut);
  WriteFileBytes(board.MainFile("NEWS.TXT"), "Message 4\r\n");
  EXPECT_EQ(Run(board, "/FILE=NEWS.TXT /DB=GENERAL").output, kBanner + kPosted + "\r\n");

  const std::string dat = ReadFileBytes(board.MessageBaseFile("GENERAL.DAT"));
  const std::string bin = ReadFileBytes(bin_path);
  ASSERT_EQ(dat.size(), 4 * offsets::kHeaderSize);
  const int32_t third_end = Int32At(dat, 2 * offsets::kHeaderSize + offsets::kHeaderTextOffset) -
                            1 + Int32At(dat, 2 * offsets::kHeaderSize + offsets::kHeaderTextLength);
  const int32_t fourth = Int32At(dat, 3 * offsets::kHeaderSize + offsets::kHeaderTextOffset);
  EXPECT_EQ(third_end, static_cast<int32_t>(whole.size()));
  EXPECT_EQ(fourth, third_end + 1);
  ASSERT_EQ(bin.substr(0, whole.size()), cut + std::string(40, '\0'));
  const std::string text = bin.substr(fourth - 1);
  EXPECT_EQ(
      static_cast<size_t>(Int32At(dat, 3 * offsets::kHeaderSize + offsets::kHeaderTextLength)),
      text.size());
  EXPECT_EQ(text.rfind("Message 4\r\n", 0), 0u) << text;
  const auto log = ErrorLogEntries(board.MainFile("KQZERROR.LOG"));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("modStartup Main - ", 0), 0u) << log[0];
  EXPECT_NE(log[0].find("GENERAL.BIN is 40 bytes shorter"), std::string::npos) << log[0];

  // A base cut by more than the longest text is too damaged to write into.
  WriteFileBytes(board.MessageBaseFile("GENERAL.DAT"),
                 WithInt32At(dat, 3 * offsets::kHeaderSize + offsets::kHeaderTextOffset,
                             static_cast<int32_t>(bin.size()) + 30002));
  const Snapshot before = TakeSnapshot(board.main_dir);
  EXPECT_EQ(Run(board, "/FILE=NEWS.TXT /DB=GENERAL").output,
            kBanner + "An error has occurred.\r\n");
  EXPECT_EQ(Changed(before, TakeSnapshot(board.main_dir)), (std::set<std::string>{"KQZERROR.LOG"}));
  const auto damaged = ErrorLogEntries(board.MainFile("KQZERROR.LOG"));
  ASSERT_EQ(damaged.size(), 2u);
  EXPECT_NE(damaged[1].find("check the base"), std::string::npos) << damaged[1];
}

// A spool file the run cannot write: the post knows before anything is written, so the error line
// means that nothing was posted and a retry posts it once.
TEST_F(PostingTest, AFailedSpoolAppendPostsNothing) {
  const BuiltBoard board = Board("sp");
  ASSERT_EQ(Run(board, "/FILE=NEWS.TXT /DB=GENERAL").output, kBanner + kPosted + "\r\n");
  const Snapshot before = TakeSnapshot(board.main_dir);
  RunResult result;
  {
    ImmutableFile spool(board.DataFile("SPOOL.NET"));
    if (!spool.set()) GTEST_SKIP() << "files cannot be made immutable here";
    result = Run(board, "/FILE=NEWS.TXT /DB=GENERAL");
  }
  EXPECT_EQ(result.output, kBanner + "An error has occurred.\r\n");
  // Refused before a sequence number is drawn.
  EXPECT_EQ(Changed(before, TakeSnapshot(board.main_dir)), (std::set<std::string>{"KQZERROR.LOG"}));
  const auto log = ErrorLogEntries(board.MainFile("KQZERROR.LOG"));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("modStartup Main - Cannot open ", 0), 0u) << log[0];
  EXPECT_TRUE(log[0].ends_with("SPOOL.NET: Permission denied")) << log[0];

  EXPECT_EQ(Run(board, "/FILE=NEWS.TXT /DB=GENERAL").output, kBanner + kPosted + "\r\n");
  const std::string dat = ReadFileBytes(board.MessageBaseFile("GENERAL.DAT"));
  ASSERT_EQ(dat.size(), 2 * offsets::kHeaderSize);
  EXPECT_EQ(static_cast<size_t>(Int32At(dat, offsets::kHeaderSize + offsets::kHeaderTextOffset)),
            before.at("MSGS/GENERAL.BIN").size() + 1);
  EXPECT_EQ(ReadFileBytes(board.DataFile("SPOOL.NET")).size(),
            2 * before.at("DATA/SPOOL.NET").size());
}

}  // namespace
}  // namespace tovak
