// tovak-dump as operators and scripts run it, on what tovak posted: the listing, --check and
// --json on a clean base and spool and on each kind of damage, and the files it cannot read. The
// dump program comes from TOVAK_DUMP (the Windows one under wine), the posts from TOVAK_BIN.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/program_version.h"
#include "platform/run_lock.h"
#include "tests/board_offsets.h"
#include "tests/e2e/dump_runner.h"
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/program_runner.h"
#include "tests/fixture_board.h"

namespace tovak {
namespace {

using nlohmann::json;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class DumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dump_.available()) GTEST_SKIP() << "TOVAK_DUMP names no dump program";
    board_ = Board(runner_, dir_.path());
    ASSERT_TRUE(board_.ok()) << board_.error;
    ASSERT_TRUE(WriteFileBytes(board_.MainFile("NEWS.TXT"), "First line\r\nSecond line\r\n"));
  }

  // Posts into /DB=`db` as an operator does.
  void Post(const std::string& db, const std::string& subject) {
    ASSERT_EQ(
        runner_.Run(board_.main_dir, "/FILE=NEWS.TXT /DB=" + db + " /SUBJECT=" + subject).output,
        kBanner + kPosted + "\r\n");
  }

  DumpResult Dump(const std::vector<std::string>& arguments, std::string folder = "") const {
    return dump_.Run(folder.empty() ? board_.main_dir : folder, arguments);
  }

  const ProgramRunner runner_ = ProgramRunner::FromEnvironment();
  const DumpRunner dump_ = DumpRunner::FromEnvironment();
  ScopedTempDir dir_;
  BuiltBoard board_;
};

TEST_F(DumpTest, ListsChecksAndWritesJsonOfWhatWasPostedFindingNamesInAnyCase) {
  // The base is created as general.DAT; the operator names it in capitals.
  Post("general", "Dump check");
  ASSERT_TRUE(std::filesystem::exists(board_.message_base_dir + "/general.DAT"));
  const std::string base = dump_.Seen("MSGS/GENERAL.DAT");
  const std::string spool = dump_.Seen("DATA/spool.net");
  for (const std::string& file : {base, spool}) {
    const DumpResult listed = Dump({file});
    EXPECT_EQ(listed.exit_code, 0) << file << "\n" << listed.errors;
    for (const char* expected :
         {"Message 1\n", "  UserNumber      1\n", "  PosterName      \"Sysop\"\n",
          "  SystemId        \"1234\"\n", "  SequenceNumber  42\n",
          "  Subject         \"Dump check\"\n", "  DatabaseName    \"GENERAL\"\n",
          "  TextOffset      1\n", "First line\nSecond line\n\n\nPosted by Tovak v"}) {
      EXPECT_NE(listed.output.find(expected), std::string::npos)
          << file << " lacks [" << expected << "]\n"
          << listed.output;
    }
    EXPECT_TRUE(listed.output.ends_with(file + ": 1 message, 0 problems, 0 warnings\n"))
        << listed.output;

    const DumpResult checked = Dump({"--check", file});
    EXPECT_EQ(checked.exit_code, 0) << checked.errors;
    EXPECT_EQ(checked.output, file + ": 1 message, 0 problems, 0 warnings\n");
    EXPECT_EQ(checked.errors, "");

    const DumpResult as_json = Dump({"--json", file});
    EXPECT_EQ(as_json.exit_code, 0) << as_json.errors;
    const json doc = json::parse(as_json.output);
    EXPECT_EQ(doc["file"], file);
    EXPECT_EQ(doc["messages"][0]["header"]["Subject"], "Dump check");
    EXPECT_EQ(doc["messages"][0]["header"]["TextOffset"], 1);
    EXPECT_TRUE(
        doc["messages"][0]["text"].get<std::string>().starts_with("First line\r\nSecond line\r\n"));
  }
}

TEST_F(DumpTest, CheckAndJsonNameEachDamageAndExitOne) {
  Post("GENERAL", "One");
  Post("GENERAL", "Two");
  const std::string dat = ReadFileBytes(board_.MessageBaseFile("GENERAL.DAT"));
  const std::string bin = ReadFileBytes(board_.MessageBaseFile("GENERAL.BIN"));
  const std::string spool = ReadFileBytes(board_.DataFile("SPOOL.NET"));
  ASSERT_EQ(dat.size(), 2 * offsets::kHeaderSize);
  const int32_t length1 = Int32At(dat, offsets::kHeaderTextLength);
  const int32_t offset2 = Int32At(dat, offsets::kHeaderSize + offsets::kHeaderTextOffset);
  const int32_t length2 = Int32At(dat, offsets::kHeaderSize + offsets::kHeaderTextLength);
  ASSERT_EQ(offset2, length1 + 1);
  ASSERT_EQ(bin.size(), static_cast<size_t>(length1 + length2));
  const auto n = [](int64_t v) { return std::to_string(v); };

  struct Case {
    std::string name;  // the folder, and the file's name in it
    std::string bytes;
    std::string bin;                    // beside a .DAT
    std::vector<std::string> findings;  // the lines before the summary, without "folder/FILE: "
    int status;
  };
  const std::string shared =
      WithInt32At(WithInt32At(dat, offsets::kHeaderSize + offsets::kHeaderTextOffset, 1),
                  offsets::kHeaderSize + offsets::kHeaderTextLength, length1);
  const std::vector<Case> cases = {
      {"clean/GENERAL.DAT", dat, bin, {}, 0},
      {"clean/SPOOL.NET", spool, "", {}, 0},
      {"cut-bin/GENERAL.DAT",
       dat,
       bin.substr(0, bin.size() - 10),
       {"message 2: text at bytes " + n(offset2) + "-" + n(offset2 + length2 - 1) +
            " lies outside " + dump_.Seen("cut-bin/GENERAL.BIN") + ", which has " +
            n(bin.size() - 10) + " bytes",
        "warning: " + n(length2 - 10) +
            " bytes in 1 run are no message's text (the first at byte " + n(offset2) + ")"},
       1},
      {"torn-dat/GENERAL.DAT",
       dat.substr(0, dat.size() - 100),
       bin,
       {"message 2: torn record at the end of the file: 482 of 582 bytes at byte 583; --repair "
        "completes it from its whole entry in the spool",
        "warning: " + n(length2) + " bytes in 1 run are no message's text (the first at byte " +
            n(offset2) + ")"},
       1},
      {"torn-spool/SPOOL.NET",
       spool.substr(0, spool.size() - 10),
       "",
       {"message 2: torn entry of message 43 of GENERAL, subject \"Two\", " +
        n(582 + length2 - 10) + " bytes from byte " + n(582 + length1 + 1) +
        ": the text is cut short, " + n(length2 - 10) + " of " + n(length2) +
        " bytes; --repair writes it whole from its base in their place; by hand, where the "
        "repair cannot run: cut the file to its first " +
        n(582 + length1) + " bytes"},
       1},
      {"shared/GENERAL.DAT",
       shared,
       bin,
       {"message 2: text at bytes 1-" + n(length1) + " overlaps the text of message 1 at bytes 1-" +
            n(length1),
        "warning: " + n(length2) + " bytes in 1 run are no message's text (the first at byte " +
            n(offset2) + ")"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = board_.main_dir + "/" + c.name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(WriteFileBytes(path, c.bytes));
    if (path.ends_with(".DAT")) {
      ASSERT_TRUE(WriteFileBytes(path.substr(0, path.size() - 4) + ".BIN", c.bin));
    }
    const std::string file = dump_.Seen(c.name);
    const std::string bin_file = file.substr(0, file.size() - 4) + ".BIN";
    std::vector<std::string> expected;
    int problems = 0;
    for (const std::string& f : c.findings) {
      // The warning about unreferenced bytes is about the .BIN.
      const bool about_bin = f.find("no message's text") != std::string::npos;
      expected.push_back((about_bin ? bin_file : file) + ": " + f);
      if (!f.starts_with("warning:")) ++problems;
    }
    const int warnings = static_cast<int>(c.findings.size()) - problems;
    const int messages = c.name.starts_with("torn-dat") ? 1 : 2;
    // A damaged spool's or base's check ends with what the repair mends.
    if (c.name.ends_with("SPOOL.NET") && problems > 0) {
      expected.push_back(
          file + ": tovak-dump --repair mends these problems (the original is kept beside)");
    } else if (c.name.ends_with(".DAT") && problems > 0) {
      expected.push_back(file +
                         ": tovak-dump --repair cuts a torn record at the end and mends a text "
                         "lost or past the end of the .BIN that a spool holds whole (the "
                         "originals are kept beside)");
    }
    expected.push_back(file + ": " + n(messages) + (messages == 1 ? " message, " : " messages, ") +
                       n(problems) + (problems == 1 ? " problem, " : " problems, ") + n(warnings) +
                       (warnings == 1 ? " warning" : " warnings"));

    const DumpResult checked = Dump({"--check", file});
    EXPECT_EQ(checked.exit_code, c.status) << checked.errors;
    EXPECT_EQ(Lines(checked.output), expected);
    EXPECT_EQ(checked.errors, "");

    // The same findings, as a script reads them.
    const DumpResult as_json = Dump({"--json", file});
    EXPECT_EQ(as_json.exit_code, c.status) << as_json.errors;
    const json doc = json::parse(as_json.output);
    EXPECT_EQ(doc["summary"],
              json({{"messages", messages}, {"problems", problems}, {"warnings", warnings}}));
    ASSERT_EQ(doc["problems"].size(), c.findings.size());
    for (size_t i = 0; i < c.findings.size(); ++i) {
      const json& p = doc["problems"][i];
      std::string line = p["file"].get<std::string>() + ": ";
      if (p["severity"] == "warning") line += "warning: ";
      if (p["message"] != 0) line += "message " + p["message"].dump() + ": ";
      EXPECT_EQ(line + p["what"].get<std::string>(), expected[i]);
    }
    EXPECT_EQ(doc["messages"].size(), static_cast<size_t>(messages));
  }

  // With several files the highest status wins.
  EXPECT_EQ(Dump({"--check", dump_.Seen("clean/GENERAL.DAT"), dump_.Seen("shared/GENERAL.DAT")})
                .exit_code,
            1);
  EXPECT_EQ(Dump({"--check", dump_.Seen("shared/GENERAL.DAT"), dump_.Seen("clean/MISSING.DAT"),
                  dump_.Seen("clean/SPOOL.NET")})
                .exit_code,
            2);
}

// A base whose .BIN was cut: more than 10 consecutive messages with the same finding make one
// line of the text output, and --json keeps one problem for each.
TEST_F(DumpTest, ManyMessagesWithOneFindingMakeOneLineButEachStaysInJson) {
  Post("GENERAL", "One");
  const std::string header = ReadFileBytes(board_.MessageBaseFile("GENERAL.DAT"));
  const std::string text = ReadFileBytes(board_.MessageBaseFile("GENERAL.BIN"));
  const auto length = static_cast<int32_t>(text.size());
  std::string dat;
  for (int32_t i = 0; i < 12; ++i) {
    dat += WithInt32At(WithInt32At(header, offsets::kHeaderTextOffset, 1 + i * length),
                       offsets::kHeaderSequenceNumber, 100 + i);
  }
  ASSERT_TRUE(WriteFileBytes(board_.MessageBaseFile("GENERAL.DAT"), dat));
  const std::string base = dump_.Seen("MSGS/GENERAL.DAT");
  const std::string bin = dump_.Seen("MSGS/GENERAL.BIN");
  const DumpResult checked = Dump({"--check", base});
  EXPECT_EQ(checked.exit_code, 1);
  const std::vector<std::string> lines = Lines(checked.output);
  ASSERT_EQ(lines.size(), 3u) << checked.output;
  EXPECT_EQ(lines[0], base + ": messages 2-12: text at bytes ..-.. lies outside " + bin +
                          ", which has " + std::to_string(length) + " bytes (11 messages)");
  EXPECT_EQ(lines[2], base + ": 12 messages, 11 problems, 0 warnings");
  const json doc = json::parse(Dump({"--json", base}).output);
  EXPECT_EQ(doc["problems"].size(), 11u);
}

TEST_F(DumpTest, WhatCannotBeReadGetsOneLineOnStandardErrorAndExitTwo) {
  // Bytes that cannot start a header: a text position of -1.
  ASSERT_TRUE(WriteFileBytes(board_.main_dir + "/JUNK.DAT", std::string(1164, '\xFF')));
  // Files of another kind, named as neither a base nor a spool.
  ASSERT_TRUE(WriteFileBytes(board_.main_dir + "/HELLO.TXT", "Hello.\r\n"));
  std::string passwd;
  while (passwd.size() < 2000) passwd += "daemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n";
  ASSERT_TRUE(WriteFileBytes(board_.main_dir + "/passwd", passwd));
  const auto int32_at = [&](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
      v |= uint32_t{static_cast<unsigned char>(passwd[at + i])} << (8 * i);
    return std::to_string(static_cast<int32_t>(v));
  };
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"--check", "MSGS"}, "tovak-dump: MSGS: is a directory, not a message base or spool file"},
      {{"--json", "DATA"}, "tovak-dump: DATA: is a directory, not a message base or spool file"},
      {{"MSGS"}, "tovak-dump: MSGS: is a directory, not a message base or spool file"},
      {{"--check", dump_.Seen("MSGS/NOPE.DAT")},
       "tovak-dump: " + dump_.Seen("MSGS/NOPE.DAT") + ": no such file"},
      {{"--json", dump_.Seen("DATA/VALIDATE.0")},
       "tovak-dump: " + dump_.Seen("DATA/VALIDATE.0") + ": no such file"},
      {{"--frobnicate", "MSGS"},
       "tovak-dump: unknown or repeated option --frobnicate (tovak-dump --help tells how to use "
       "it)"},
      {{}, "tovak-dump: no file named (tovak-dump --help tells how to use it)"},
      {{"--json", "A.DAT", "B.DAT"},
       "tovak-dump: --json takes exactly one file (tovak-dump --help tells how to use it)"},
      // A base's texts are read only through its headers: the .BIN is never taken for a spool.
      {{"--check", "MSGS/General.bin"},
       "tovak-dump: MSGS/General.bin holds a base's texts: give the base's .DAT (tovak-dump "
       "--help tells how to use it)"},
      {{"--json", "X.BIN"},
       "tovak-dump: X.BIN holds a base's texts: give the base's .DAT (tovak-dump --help tells "
       "how to use it)"},
      // The board's other files, and a file whose first record is no header, are no message base.
      {{"--check", dump_.Seen("DATA/USERFILE.DAT")},
       "tovak-dump: " + dump_.Seen("DATA/USERFILE.DAT") +
           ": is the board's user file, not a message base or spool file"},
      {{"--check", "DATABASE.CFG"},
       "tovak-dump: DATABASE.CFG: is the board's database table, not a message base or spool "
       "file"},
      {{"--json", dump_.Seen("DATA/NET.1")},
       "tovak-dump: " + dump_.Seen("DATA/NET.1") +
           ": is a network definition file, not a message base or spool file"},
      {{"JUNK.DAT"},
       "tovak-dump: JUNK.DAT: its first record is no message header (text offset -1, text length "
       "-1): not a message base or spool file"},
      {{"--check", "HELLO.TXT"},
       "tovak-dump: HELLO.TXT: is 8 bytes long, shorter than one message header (582 bytes): not "
       "a message base or spool file"},
      {{"--check", "passwd"},
       "tovak-dump: passwd: its first bytes start no spool entry (text offset " +
           int32_at(offsets::kHeaderTextOffset) + ", text length " +
           int32_at(offsets::kHeaderTextLength) + ", file length " + std::to_string(passwd.size()) +
           "): not a message base or spool file"},
      {{"A.DAT", "B.Bin"},
       "tovak-dump: B.Bin holds a base's texts: give the base's .DAT (tovak-dump --help tells "
       "how to use it)"},
  };
  for (const auto& c : cases) {
    const DumpResult result = Dump(c.arguments);
    EXPECT_EQ(result.exit_code, 2) << c.error;
    EXPECT_EQ(result.output, "") << c.error;
    EXPECT_EQ(result.errors, c.error + "\n");
  }

  // What the repair is given decides as what the check is given does, and so do clashing modes.
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } repair_cases[] = {
      {{"--repair", "MSGS"}, "tovak-dump: MSGS: is a directory, not a message base or spool file"},
      {{"--json", "--repair", "A.DAT"},
       "tovak-dump: --json and --repair cannot be combined (tovak-dump --help tells how to use "
       "it)"},
      {{"--repair", "--check", "A.DAT"},
       "tovak-dump: --repair and --check cannot be combined (tovak-dump --help tells how to use "
       "it)"},
      {{"--check", "--check", "A.DAT"},
       "tovak-dump: repeated option --check (tovak-dump --help tells how to use it)"},
      {{"--repair", dump_.Seen("MSGS/GENERAL.BIN.20261214-021900.bak")},
       "tovak-dump: " + dump_.Seen("MSGS/GENERAL.BIN.20261214-021900.bak") +
           " holds a base's texts: give the base's .DAT (tovak-dump --help tells how to use it)"},
  };
  for (const auto& c : repair_cases) {
    const DumpResult result = Dump(c.arguments);
    EXPECT_EQ(result.exit_code, 2) << c.error;
    EXPECT_EQ(result.output, "") << c.error;
    EXPECT_EQ(result.errors, c.error + "\n");
  }
  if (!dump_.under_wine()) {
    // A device is read by no mode; a FIFO would make the open wait for a writer.
    ASSERT_EQ(mkfifo((board_.main_dir + "/SPOOL.NET").c_str(), 0600), 0);
    for (const std::string& file : {std::string("/dev/null"), std::string("SPOOL.NET")}) {
      for (const char* mode : {"--check", "--repair"}) {
        const DumpResult result = Dump({mode, file});
        EXPECT_EQ(result.exit_code, 2) << file;
        EXPECT_EQ(result.errors, "tovak-dump: " + file + ": is not a regular file\n");
      }
    }
  }

  const DumpResult help = Dump({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* expected : {"--check", "--json", "any letter case", "Exit status: 0"}) {
    EXPECT_NE(help.output.find(expected), std::string::npos) << expected;
  }
  const DumpResult windows_help = Dump({"/?"});
  EXPECT_EQ(windows_help.exit_code, 0);
  EXPECT_EQ(windows_help.output, help.output);
  const DumpResult version = Dump({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.output, std::string("tovak-dump ") + kProgramVersion + "\n");
}

// The repair of an old tear as an operator runs it in the main directory: the torn message comes
// back whole from its base, the entries after it stay, the original is kept beside byte for byte,
// and a second run finds nothing to do.
TEST_F(DumpTest, RepairMendsAnOldTearAndKeepsTheOriginal) {
  Post("GENERAL", "One");
  Post("GENERAL", "Two");
  const std::string two = ReadFileBytes(board_.DataFile("SPOOL.NET"));
  Post("GENERAL", "Three");
  const std::string three = ReadFileBytes(board_.DataFile("SPOOL.NET"));
  const size_t one_size = two.size() / 2;
  const std::string torn =
      two.substr(0, one_size + offsets::kHeaderSize + 5) + three.substr(two.size());
  ASSERT_TRUE(WriteFileBytes(board_.DataFile("SPOOL.NET"), torn));
  const std::string spool = dump_.Seen("DATA/SPOOL.NET");

  EXPECT_EQ(Dump({"--check", spool}).exit_code, 1);
  const DumpResult dry = Dump({"--repair", "--dry-run", spool});
  EXPECT_EQ(dry.exit_code, 0) << dry.output << dry.errors;
  EXPECT_EQ(ReadFileBytes(board_.DataFile("SPOOL.NET")), torn);

  const DumpResult repaired = Dump({"--repair", spool});
  EXPECT_EQ(repaired.exit_code, 0) << repaired.output << repaired.errors;
  EXPECT_EQ(ReadFileBytes(board_.DataFile("SPOOL.NET")), three);
  const std::vector<std::string> lines = Lines(repaired.output);
  ASSERT_FALSE(lines.empty());
  const size_t kept = lines.back().find("the original is kept as ");
  ASSERT_NE(kept, std::string::npos) << repaired.output;
  std::string backup = lines.back().substr(kept + 24);
  std::replace(backup.begin(), backup.end(), '\\', '/');
  EXPECT_EQ(ReadFileBytes(board_.main_dir + "/" + backup), torn);

  const DumpResult checked = Dump({"--check", spool});
  EXPECT_EQ(checked.exit_code, 0) << checked.output;
  const DumpResult again = Dump({"--repair", spool});
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_NE(again.output.find("3 whole entries, nothing to repair"), std::string::npos)
      << again.output;
}

// A file named as a spool is one only when its first bytes start an entry, or a torn one; a backup
// is read as what its file was and never repaired; a repair writes nothing it is refused. Each
// refusal exits 2 and leaves the folder as it was.
TEST_F(DumpTest, TheRepairRefusesWhatItMustNotTouchAndChangesNothing) {
  Post("GENERAL", "One");
  std::string services;
  while (services.size() < 4000) services += "ftp\t\t21/tcp\nssh\t\t22/tcp\t# SSH Remote Login\n";
  const auto int32_at = [](const std::string& bytes, size_t at) {
    return std::to_string(Int32At(bytes, at));
  };
  const std::string spool = ReadFileBytes(board_.DataFile("SPOOL.NET"));
  const struct {
    std::string name;  // in the data folder
    std::string bytes;
    std::vector<std::string> arguments;  // before the file
    std::string error;                   // after "tovak-dump: FILE"
  } cases[] = {
      {"SPOOL.NET",
       services,
       {"--repair"},
       ": its first bytes start no spool entry, not even a torn one (text offset " +
           int32_at(services, offsets::kHeaderTextOffset) + ", text length " +
           int32_at(services, offsets::kHeaderTextLength) + ", file length " +
           std::to_string(services.size()) + "): not a message base or spool file"},
      {"VALIDATE.0", services.substr(0, 300), {"--check"}, ""},  // a torn first header, maybe
      {"VALIDATE.1",
       services.substr(0, 581),
       {"--check"},
       ": its first bytes start no spool entry, not even a torn one (text offset " +
           int32_at(services, offsets::kHeaderTextOffset) + ", text length " +
           int32_at(services, offsets::kHeaderTextLength) +
           ", file length 581): not a message "
           "base or spool file"},
      {"SPOOL.NET.20261214-021900.bak",
       spool.substr(0, spool.size() - 5),
       {"--repair"},
       ": cannot repair: it is named as a repair's backup of " + dump_.Seen("DATA/SPOOL.NET") +
           ": the repair mends only the board's own files (read the backup with tovak-dump, or "
           "copy it to a name of its own first)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = board_.DataFile(c.name);
    ASSERT_TRUE(WriteFileBytes(path, c.bytes));
    const auto before = TakeSnapshot(board_.main_dir);
    std::vector<std::string> arguments = c.arguments;
    const std::string file = dump_.Seen("DATA/" + c.name);
    arguments.push_back(file);
    const DumpResult result = Dump(arguments);
    if (c.error.empty()) {
      EXPECT_EQ(result.errors, "");
      continue;
    }
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.errors, "tovak-dump: " + file + c.error + "\n");
    EXPECT_TRUE(Changed(before, TakeSnapshot(board_.main_dir)).empty());
    std::filesystem::remove(path);
  }
  ASSERT_TRUE(WriteFileBytes(board_.DataFile("SPOOL.NET"), spool));

  // A backup is read as what its file was, and --check suggests no repair of it.
  const std::string backup = dump_.Seen("DATA/SPOOL.NET.20261214-021900-2.bak");
  ASSERT_TRUE(WriteFileBytes(board_.DataFile("SPOOL.NET.20261214-021900-2.bak"),
                             spool.substr(0, spool.size() - 5)));
  const DumpResult checked = Dump({"--check", backup});
  EXPECT_EQ(checked.exit_code, 1);
  EXPECT_EQ(checked.output.find("--repair"), std::string::npos) << checked.output;
  EXPECT_NE(checked.output.find(backup + ": a repair's backup of " + dump_.Seen("DATA/SPOOL.NET") +
                                ", kept as it was: compare it with the repaired file, never "
                                "repair it\n"),
            std::string::npos)
      << checked.output;

  // A .DAT without its .BIN: the repair reads the .BIN as empty, as the check does, and says so.
  const std::string dat = ReadFileBytes(board_.MessageBaseFile("GENERAL.DAT"));
  ASSERT_TRUE(WriteFileBytes(board_.MessageBaseFile("NOBIN.DAT"), dat + dat.substr(0, 7)));
  // The spool holds its message whole, but no text is mended into a file that is not there: the
  // repair is refused, whole.
  const DumpResult no_bin = Dump({"--repair", dump_.Seen("MSGS/NOBIN.DAT")});
  EXPECT_EQ(no_bin.exit_code, 2);
  EXPECT_EQ(no_bin.output, dump_.Seen("MSGS/NOBIN.DAT") + ": " + dump_.Seen("MSGS/NOBIN.BIN") +
                               " is missing (read as empty)\n");
  EXPECT_EQ(no_bin.errors, "tovak-dump: " + dump_.Seen("MSGS/NOBIN.DAT") +
                               ": cannot repair: " + dump_.Seen("MSGS/NOBIN.BIN") +
                               " is missing, so no text can be mended into it; nothing was "
                               "changed\n");
  // Without the board's tables no text is looked up: the torn record is cut.
  const std::string alone = board_.main_dir + "/alone";
  std::filesystem::create_directories(alone + "/MSGS");
  ASSERT_TRUE(WriteFileBytes(alone + "/MSGS/NOBIN.DAT", dat + dat.substr(0, 7)));
  const DumpResult cut = Dump({"--repair", dump_.Seen("MSGS/NOBIN.DAT")}, alone);
  EXPECT_EQ(cut.exit_code, 1) << cut.errors;
  EXPECT_NE(cut.output.find(dump_.Seen("MSGS/NOBIN.DAT") + ": " + dump_.Seen("MSGS/NOBIN.BIN") +
                            " is missing (read as empty)\n"),
            std::string::npos)
      << cut.output;
  EXPECT_NE(cut.output.find("7 bytes of a torn record cut, 1 message not mended"),
            std::string::npos)
      << cut.output;
  EXPECT_EQ(ReadFileBytes(alone + "/MSGS/NOBIN.DAT"), dat);
  EXPECT_FALSE(std::filesystem::exists(alone + "/MSGS/NOBIN.BIN"));

  // A base's backup is read with the live .BIN where no .BIN backup has its stamp, and says so.
  ASSERT_TRUE(WriteFileBytes(board_.MessageBaseFile("GENERAL.DAT"), dat + dat.substr(0, 9)));
  const DumpResult repaired = Dump({"--repair", dump_.Seen("MSGS/GENERAL.DAT")});
  ASSERT_EQ(repaired.exit_code, 0) << repaired.errors;
  const size_t kept = repaired.output.find("the original is kept as ");
  ASSERT_NE(kept, std::string::npos) << repaired.output;
  const std::string dat_backup =
      repaired.output.substr(kept + 24, repaired.output.find('\n', kept) - kept - 24);
  const DumpResult old = Dump({"--check", dat_backup});
  EXPECT_EQ(old.exit_code, 1);
  EXPECT_EQ(Lines(old.output),
            (std::vector<std::string>{
                dat_backup + ": a repair's backup of " + dump_.Seen("MSGS/GENERAL.DAT") +
                    ", read with the live " + dump_.Seen("MSGS/GENERAL.BIN") +
                    " (no .BIN backup of the same stamp: a text may read otherwise than it did)",
                dat_backup + ": message 2: torn record at the end of the file: 9 of 582 bytes at "
                             "byte 583",
                dat_backup + ": a repair's backup of " + dump_.Seen("MSGS/GENERAL.DAT") +
                    ", kept as it was: compare it with the repaired file, never repair it",
                dat_backup + ": 1 message, 1 problem, 0 warnings"}));
  // With a .BIN backup of the same stamp, that is read.
  const std::string bin_backup_name =
      "GENERAL.BIN" + dat_backup.substr(dat_backup.find(".DAT") + 4);
  ASSERT_TRUE(WriteFileBytes(board_.MessageBaseFile(bin_backup_name),
                             ReadFileBytes(board_.MessageBaseFile("GENERAL.BIN"))));
  const DumpResult listed = Dump({dat_backup});
  EXPECT_NE(listed.output.find(", read with its .BIN backup " +
                               dump_.Seen("MSGS/" + bin_backup_name) + "\n"),
            std::string::npos)
      << listed.output;
}

// Native: the repair says what the post says. In a copy of a board it warns that it works on the
// board the copy's directory table names; on a terminal it says that it waits for the run lock.
TEST_F(DumpTest, TheRepairSaysWhatThePostSays) {
  if (dump_.under_wine()) GTEST_SKIP() << "the Windows program compares no folders";
  Post("GENERAL", "One");
  const std::string spool = ReadFileBytes(board_.DataFile("SPOOL.NET"));
  ASSERT_TRUE(WriteFileBytes(board_.DataFile("SPOOL.NET"), spool + "torn"));
  const ScopedTempDir elsewhere;
  const std::string copy = elsewhere.File("copy");
  std::filesystem::copy(board_.main_dir, copy, std::filesystem::copy_options::recursive);
  const DumpResult copied = Dump({"--repair", "--dry-run", "DATA/SPOOL.NET"});
  EXPECT_EQ(copied.errors, "");
  const DumpResult in_copy = dump_.Run(copy, {"--repair", "DATA/SPOOL.NET"});
  // Four bytes that are no whole entry are dropped: 1.
  EXPECT_EQ(in_copy.exit_code, 1) << in_copy.errors;
  EXPECT_EQ(in_copy.errors, "tovak-dump: warning: SYSPATHS.CFG in " + copy +
                                " names the main directory " + runner_.PathAsSeen(board_.main_dir) +
                                ": the repair reads the board there (its bases, its spools and "
                                "its run lock)\n");

  // script(1) gives the run a terminal; what it writes to either stream is the terminal's.
  const DumpRunner on_terminal =
      dump_.Wrapped({"bash", "-c", "exec script -qec \"$(printf '%q ' \"$@\")\" /dev/null", "sh"});
  platform::RunLock held;
  ASSERT_TRUE(held.Acquire(board_.DataFile("USERFILE.DAT"), 0));
  std::thread release([&held] {
    // Longer than the second after which the wait is said.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    held.Release();
  });
  const DumpResult waited = on_terminal.Run(board_.main_dir, {"--repair", "DATA/SPOOL.NET"});
  release.join();
  EXPECT_EQ(waited.exit_code, 1) << waited.output;
  EXPECT_NE(waited.output.find("tovak-dump: waiting for a post to finish: it holds the run lock "
                               "on "),
            std::string::npos)
      << waited.output;
  EXPECT_NE(waited.output.find("DATA/SPOOL.NET: repaired: "), std::string::npos) << waited.output;
}

// Native: the room a repair needs is said before it writes, on a file system that has too little,
// and a file the run may not write is refused, as a post refuses to post into it.
TEST_F(DumpTest, TheRepairSaysTheRoomItNeedsAndRefusesAReadOnlyFile) {
  if (dump_.under_wine()) GTEST_SKIP() << "a private mount is a native test's";
  if (system("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "no private mounts here";
  Post("GENERAL", "One");
  Post("GENERAL", "Two");
  const std::string dat = ReadFileBytes(board_.MessageBaseFile("GENERAL.DAT"));
  const std::string torn = dat + dat.substr(0, 100);
  ASSERT_TRUE(WriteFileBytes(board_.MessageBaseFile("GENERAL.DAT"), torn));
  const std::string saved = dir_.File("saved");
  std::filesystem::copy(board_.message_base_dir, saved);
  const std::string base = dump_.Seen("MSGS/GENERAL.DAT");

  // The message base folder on a file system of 1 MiB, filled (or not) before the repair; what
  // the folder holds afterwards follows on standard error.
  const auto on_small_disk = [&](bool full) {
    return dump_.Wrapped(
        {"unshare", "-m", "sh", "-c",
         "mount -t tmpfs -o size=1m tmpfs \"$0\" && cp -a \"$1\"/. \"$0\"/ && " +
             std::string(full ? "(cat /dev/zero > \"$0\"/FILL) 2>/dev/null; " : "") +
             "\"$2\" \"$3\" \"$4\"; s=$?; ls \"$0\" | grep -v FILL | tr '\\n' ' ' >&2; exit $s",
         board_.message_base_dir, saved});
  };
  const DumpResult refused = on_small_disk(true).Run(board_.main_dir, {"--repair", base});
  EXPECT_EQ(refused.exit_code, 2) << refused.output;
  EXPECT_EQ(refused.output, "");
  EXPECT_EQ(refused.errors,
            "tovak-dump: " + base +
                ": cannot repair: needs 1 MB in MSGS, 0 MB free; nothing was changed (the only "
                "damage is a torn end, which the next post also mends)\n"
                "GENERAL.BIN GENERAL.DAT ");
  const DumpResult room = on_small_disk(false).Run(board_.main_dir, {"--repair", base});
  EXPECT_EQ(room.exit_code, 0) << room.output << room.errors;
  EXPECT_NE(room.output.find(base + ": the backup "), std::string::npos) << room.output;
  EXPECT_NE(room.output.find(" holds " + std::to_string(torn.size()) + " bytes"), std::string::npos)
      << room.output;

  // Read-only to the run: a private mount binds the spool read-only onto itself.
  ASSERT_TRUE(WriteFileBytes(board_.DataFile("SPOOL.NET"),
                             ReadFileBytes(board_.DataFile("SPOOL.NET")) + "torn"));
  const std::string spool = dump_.Seen("DATA/SPOOL.NET");
  const DumpRunner read_only =
      dump_.Wrapped({"unshare", "-m", "sh", "-c",
                     "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && exec \"$@\"",
                     board_.DataFile("SPOOL.NET")});
  const std::string why = spool +
                          " is read-only to this run, as a post would find it: make it writable "
                          "(or run as its owner), then repair";
  const DumpResult repaired = read_only.Run(board_.main_dir, {"--repair", spool});
  EXPECT_EQ(repaired.exit_code, 2);
  EXPECT_EQ(repaired.errors, "tovak-dump: " + spool + ": cannot repair: " + why + "\n");
  const DumpResult checked = read_only.Run(board_.main_dir, {"--check", spool});
  EXPECT_EQ(checked.exit_code, 1);
  EXPECT_NE(checked.output.find(spool + ": tovak-dump --repair cannot mend these problems while " +
                                why + "\n"),
            std::string::npos)
      << checked.output;
}

}  // namespace
}  // namespace tovak
