// The repair of a message base: a lost text or one past the end of the .BIN comes back from its
// whole spool copy only where nothing else is overwritten, a torn record at the end is cut, no
// record moves, and what no copy holds whole stays and is named.
#include "dump/base_repair.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "dump/checks.h"
#include "dump/message_reader.h"
#include "dump/repair_test_support.h"
#include "platform/clock.h"
#include "platform/fault_injection.h"
#include "platform/file_swap.h"
#include "platform/file_system.h"
#include "tests/fixture_board.h"
#include "tests/message_files.h"
#include "tests/scoped_temp_dir.h"

namespace tovak::dump {
namespace {

constexpr size_t kHeader = MessageHeaderRecord::kSize;

spool::ReadAt ReaderOfBytes(const std::string& bytes) {
  return [&bytes](int64_t at, char* out, size_t n, size_t* got) {
    const auto from = static_cast<size_t>(std::min<int64_t>(at, std::ssize(bytes)));
    *got = std::min(n, bytes.size() - from);
    std::copy_n(bytes.data() + from, *got, out);
    return platform::Status();
  };
}

std::string HeaderAt(const std::string& dat, size_t i) { return dat.substr(i * kHeader, kHeader); }

// The base after the plan, as the repair writes it.
struct Mended {
  BaseRepairPlan plan;
  std::string dat;
  std::string bin;
};

Mended Repair(const std::string& dat, const std::string& bin,
              const std::map<std::string, std::string>& spool) {
  Mended m;
  RepairFailure failure;
  const SpoolCopies copies = [&](const std::vector<MessageHeaderRecord>& headers,
                                 std::vector<std::string>* texts) {
    for (const MessageHeaderRecord& h : headers) {
      const auto found = spool.find(std::string(h.bytes.begin(), h.bytes.end()));
      texts->push_back(found == spool.end() ? "" : found->second);
    }
  };
  const SpoolHeaders headers = [&](std::string_view first_bytes) {
    std::vector<spool::SpoolEntry> found;
    for (const auto& [header, text] : spool) {
      if (header.starts_with(first_bytes)) found.push_back({spool::HeaderAt(header, 0), text});
    }
    return found;
  };
  EXPECT_TRUE(PlanBaseRepair("B.DAT", std::ssize(dat), ReaderOfBytes(dat), std::ssize(bin),
                             ReaderOfBytes(bin), copies, &m.plan, &failure, headers))
      << failure.Line();
  platform::Status failed;
  EXPECT_TRUE(WriteMendedHeaders(
      std::ssize(dat), ReaderOfBytes(dat), m.plan,
      [&](int64_t at, const std::string& bytes) {
        EXPECT_EQ(at, std::ssize(m.dat));
        m.dat += bytes;
        return platform::Status();
      },
      &failed));
  EXPECT_TRUE(WriteMendedText(
      std::ssize(bin), ReaderOfBytes(bin), m.plan,
      [&](int64_t at, const std::string& bytes) {
        EXPECT_EQ(at, std::ssize(m.bin));
        m.bin += bytes;
        return platform::Status();
      },
      &failed));
  return m;
}

// A torn record is completed from the spool where the spool holds its header whole with the text
// the .BIN holds; otherwise one at the end is cut, and one before a whole header (an appending
// tool wrote on after the tear) is completed with NUL bytes. No record the board reads moves.
TEST(BaseRepairPlanTest, ATornRecordIsCompletedFromTheSpoolOrCut) {
  const std::vector<std::string> texts = {"first text\r\n", "second text\r\n", "third\r\n"};
  const BaseBytes whole = BaseOf(texts);
  const std::string h0 = HeaderAt(whole.dat, 0);
  const std::string h1 = HeaderAt(whole.dat, 1);
  const std::string h2 = HeaderAt(whole.dat, 2);
  const std::map<std::string, std::string> spool = {{h1, texts[1]}, {h2, texts[2]}};
  const std::map<std::string, std::string> spool_other_text = {{h1, "other text\r\n"}};
  const struct {
    const char* name;
    std::string dat;
    std::map<std::string, std::string> spool;
    std::string mended;
    int64_t not_mended;
  } cases[] = {
      {"torn at the end, whole in the spool", h0 + h1.substr(0, 500), spool, h0 + h1, 0},
      {"torn at the end, the spool's text differs", h0 + h1.substr(0, 500), spool_other_text, h0,
       0},
      {"torn at the end, no spool", h0 + h1.substr(0, 500), {}, h0, 0},
      {"torn at the end, its header already in the .DAT", h0 + h1 + h1.substr(0, 300), spool,
       h0 + h1, 0},
      {"a whole header after the tear, whole in the spool", h0 + h1.substr(0, 500) + h2, spool,
       h0 + h1 + h2, 0},
      {"a whole header after the tear, no spool",
       h0 + h1.substr(0, 500) + h2,
       {},
       h0 + h1.substr(0, 500) + std::string(82, '\0') + h2,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Mended m = Repair(c.dat, whole.bin, c.spool);
    EXPECT_TRUE(m.dat == c.mended) << m.dat.size() << " bytes, wanted " << c.mended.size();
    EXPECT_EQ(m.plan.not_mended, c.not_mended);
    EXPECT_TRUE(m.plan.Needed());
    // The records before the tear keep their places.
    EXPECT_EQ(m.dat.substr(0, kHeader), h0);
  }
}

TEST(BaseRepairPlanTest, MendsOnlyWhereTheSpoolCopyOverwritesNothing) {
  const std::vector<std::string> texts = {"first text\r\n", "second text\r\n", "third\r\n"};
  const BaseBytes whole = BaseOf(texts);
  std::map<std::string, std::string> spool;
  for (size_t i = 0; i < texts.size(); ++i) spool[HeaderAt(whole.dat, i)] = texts[i];
  const size_t second = texts[0].size();  // where the second text begins

  struct Case {
    const char* name;
    std::string dat;
    std::string bin;
    std::map<std::string, std::string> spool;
    std::string want_bin;
    int64_t want_not_mended;
  };
  std::string holed = whole.bin;
  std::fill_n(holed.begin() + static_cast<std::ptrdiff_t>(second) + 3, 5, '\0');
  std::string wrong = holed;
  wrong[second] = 'X';  // a byte there that is not the copy's: the copy is not this text
  const std::string cut = whole.bin.substr(0, second + 4);  // the .BIN ends inside text 2
  // Text 3 claims bytes of text 2 as well: neither may be written over.
  std::string claimed_dat = whole.dat;
  claimed_dat.replace(2 * kHeader, kHeader,
                      MessageHeaderBytes(static_cast<int32_t>(second) + 5, 8, 44));
  std::string claimed_bin = holed;
  // A header of one message in place of message 3, its text `at` (0-based) for `length` bytes.
  const auto with_third = [&](size_t at, int32_t length) {
    std::string dat = whole.dat;
    dat.replace(2 * kHeader, kHeader, MessageHeaderBytes(static_cast<int32_t>(at) + 1, length, 44));
    return dat;
  };
  std::vector<Case> cases = {
      {"lost text", whole.dat, holed, spool, whole.bin, 0},
      {"text past the end", whole.dat, cut, spool, whole.bin, 0},
      {"a byte differs from the copy", whole.dat, wrong, spool, wrong, 1},
      {"no copy in the spool", whole.dat, holed, {}, holed, 1},
      {"another header claims its bytes", claimed_dat, claimed_bin, spool, claimed_bin, 2},
      {"a text before it reaches into it", with_third(second - 1, 3), holed, spool, holed, 1},
      {"a text before it ends where it begins", with_third(second - 2, 2), holed, spool, whole.bin,
       0},
      {"an empty text inside it claims no byte", with_third(second + 4, 0), holed, spool, whole.bin,
       0},
  };
  // NUL bytes the poster's file held: the spool holds them too, and nothing is mended.
  std::string posted = whole.bin;
  posted[2] = '\0';
  std::map<std::string, std::string> posted_spool = {
      {HeaderAt(whole.dat, 0), posted.substr(0, second)}};
  cases.push_back({"NUL bytes posted so", whole.dat, posted, posted_spool, posted, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Mended m = Repair(c.dat, c.bin, c.spool);
    EXPECT_EQ(m.bin, c.want_bin);
    EXPECT_EQ(m.dat, c.dat);
    EXPECT_EQ(m.plan.not_mended, c.want_not_mended);
    EXPECT_EQ(std::ssize(m.plan.lines),
              std::ssize(m.plan.mends) + m.plan.not_mended);  // each one named
  }
}

TEST(BaseRepairPlanTest, FillsTheGapBeforeATextPastTheEndWithNulBytes) {
  // Message 2's text was to follow a text the power cut lost along with the end of the .BIN.
  const std::string dat = MessageHeaderBytes(1, 4, 42) + MessageHeaderBytes(11, 6, 43);
  const Mended m = Repair(dat, "abcd", {{HeaderAt(dat, 1), "second"}});
  EXPECT_EQ(m.bin, std::string("abcd") + std::string(6, '\0') + "second");
  EXPECT_EQ(m.plan.not_mended, 0);

  // Unless a header that keeps no text of its own claims that gap.
  const std::string claimed = dat + MessageHeaderBytes(6, 3, 44);
  const Mended kept = Repair(claimed, "abcd", {{HeaderAt(dat, 1), "second"}});
  EXPECT_FALSE(kept.plan.Needed());
  EXPECT_EQ(kept.plan.not_mended, 2);
}

TEST(BaseRepairPlanTest, CutsATornRecordAndNamesWhatNoCopyHolds) {
  const BaseBytes whole = BaseOf({"one\r\n", "two\r\n"});
  const std::string dat = HeaderAt(whole.dat, 0) + std::string(kHeader, '\0') +
                          HeaderAt(whole.dat, 1) + MessageHeaderBytes(-5, 3, 45) +
                          HeaderAt(whole.dat, 1).substr(0, 100);
  const Mended m = Repair(dat, whole.bin, {});
  EXPECT_EQ(m.plan.torn_tail, 100);
  EXPECT_EQ(m.dat, dat.substr(0, 4 * kHeader));  // no record moved
  EXPECT_EQ(m.bin, whole.bin);
  EXPECT_EQ(m.plan.not_mended, 2);
  ASSERT_EQ(m.plan.lines.size(), 3u);
  EXPECT_NE(m.plan.lines[0].find("record 2: a whole record of NUL bytes"), std::string::npos);
  EXPECT_NE(m.plan.lines[1].find("record 4: message 45 of GENERAL"), std::string::npos);
  EXPECT_NE(m.plan.lines[1].find("a header that cannot be"), std::string::npos);
  EXPECT_NE(m.plan.lines[2].find("100 bytes of a torn record at the end cut"), std::string::npos);
}

class BaseRepairTest : public ::testing::Test {
 protected:
  BaseRepairTest() : board_(BuildBoard(dir_.path())) {
    whole_ = BaseOf(kTexts);
    for (size_t i = 0; i < kTexts.size(); ++i) spool_ += HeaderAt(whole_.dat, i) + kTexts[i];
    // The power cut: the second text lost to NUL bytes, the .BIN cut inside the fourth, and
    // a part of a fifth header at the end of the .DAT.
    damaged_bin_ = whole_.bin.substr(0, whole_.bin.size() - 3);
    std::fill_n(damaged_bin_.begin() + static_cast<std::ptrdiff_t>(kTexts[0].size()), 6, '\0');
    damaged_dat_ = whole_.dat + HeaderAt(whole_.dat, 0).substr(0, 300);
    WriteFileBytes(Dat(), damaged_dat_);
    WriteFileBytes(Bin(), damaged_bin_);
    WriteFileBytes(board_.DataFile("SPOOL.NET"), spool_);
  }

  std::string Dat() const { return board_.MessageBaseFile("GENERAL.DAT"); }
  std::string Bin() const { return board_.MessageBaseFile("GENERAL.BIN"); }

  int Repair(bool dry_run, std::vector<std::string>* lines, std::string* error) const {
    return RepairForTest(Dat(), dry_run, lines, error);
  }

  // Problems and warnings (a text holding NUL bytes is one) of the base.
  int64_t Findings() const {
    const CheckCounts counts = CheckCountsOf(Dat());
    return counts.problems + counts.warnings;
  }

  std::vector<std::string> Backups(const std::string& path) const { return BackupsOf(path); }

  const std::vector<std::string> kTexts = {"first text\r\n", "second text\r\n",
                                           std::string(3000, 'm'), "fourth\r\n"};
  ScopedTempDir dir_;
  BuiltBoard board_;
  BaseBytes whole_;
  std::string spool_;
  std::string damaged_dat_;
  std::string damaged_bin_;
};

TEST_F(BaseRepairTest, MendsTheTextsThenCutsTheTornRecordKeepingBothOriginals) {
  ScopedCurrentDir in(board_.main_dir);
  ASSERT_GT(Findings(), 0);
  std::vector<std::string> lines;
  std::string error;

  EXPECT_EQ(Repair(true, &lines, &error), kStatusWhole) << error;
  EXPECT_EQ(ReadFileBytes(Dat()), damaged_dat_);
  EXPECT_EQ(ReadFileBytes(Bin()), damaged_bin_);
  EXPECT_TRUE(Backups(Dat()).empty());
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("(dry run: nothing written)"), std::string::npos) << lines.back();

  lines.clear();
  EXPECT_EQ(Repair(false, &lines, &error), kStatusWhole) << error;
  EXPECT_EQ(ReadFileBytes(Dat()), whole_.dat);
  EXPECT_EQ(ReadFileBytes(Bin()), whole_.bin);
  EXPECT_EQ(Findings(), 0);
  ASSERT_EQ(Backups(Dat()).size(), 1u);
  ASSERT_EQ(Backups(Bin()).size(), 1u);
  EXPECT_EQ(ReadFileBytes(Backups(Dat())[0]), damaged_dat_);
  EXPECT_EQ(ReadFileBytes(Backups(Bin())[0]), damaged_bin_);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_NE(lines[0].find("record 2: message 43 of GENERAL"), std::string::npos) << lines[0];
  // What the backups hold, before the summary.
  EXPECT_NE(lines[3].find(": the backups hold " +
                          std::to_string(damaged_bin_.size() + damaged_dat_.size()) +
                          " bytes; remove them once the repaired base reads right"),
            std::string::npos)
      << lines[3];
  EXPECT_NE(lines.back().find("repaired: 2 texts mended from the spools, 300 bytes of a torn "
                              "record cut, 0 messages not mended"),
            std::string::npos)
      << lines.back();

  // Whole now: nothing is touched again.
  lines.clear();
  EXPECT_EQ(Repair(false, &lines, &error), kStatusWhole) << error;
  EXPECT_EQ(Backups(Dat()).size(), 1u);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("4 messages, nothing to repair"), std::string::npos) << lines[0];
}

TEST_F(BaseRepairTest, WithoutTheSpoolsItOnlyCutsAndNamesTheLostTexts) {
  WriteFileBytes(board_.DataFile("SPOOL.NET"), "");
  ScopedCurrentDir in(board_.main_dir);
  std::vector<std::string> lines;
  std::string error;
  EXPECT_EQ(Repair(false, &lines, &error), kStatusDamaged) << error;
  EXPECT_EQ(ReadFileBytes(Dat()), whole_.dat);
  EXPECT_EQ(ReadFileBytes(Bin()), damaged_bin_);
  EXPECT_TRUE(Backups(Bin()).empty());
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_NE(lines[0].find("text holds NUL bytes (lost, or posted so), not mended: no whole copy"),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("text past the end of the .BIN"), std::string::npos) << lines[1];
}

// A failure at any file operation leaves each file the original or the mended one, the .BIN
// mended before the .DAT is cut (or the .DAT cut alone, where the spool could not be read), every
// backup the original, and a next repair that finishes the work.
TEST_F(BaseRepairTest, AFailureAtAnyStepLeavesAPairTheBoardReads) {
  ScopedCurrentDir in(board_.main_dir);
  int failures_seen = 0;
  for (int k = 1;; ++k) {
    SCOPED_TRACE("failing file operation " + std::to_string(k));
    for (const std::string& path : {Dat(), Bin()}) {
      for (const std::string& backup : Backups(path)) std::filesystem::remove(backup);
    }
    WriteFileBytes(Dat(), damaged_dat_);
    WriteFileBytes(Bin(), damaged_bin_);
    int count = 0;
    std::vector<std::string> lines;
    std::string error;
    int status = 0;
    {
      platform::ScopedFaultHook hook(
          [&](platform::FileOp, const std::string&) { return ++count == k; });
      status = Repair(false, &lines, &error);
    }
    const std::string dat = ReadFileBytes(Dat());
    const std::string bin = ReadFileBytes(Bin());
    EXPECT_TRUE(dat == damaged_dat_ || dat == whole_.dat);
    // A failed read of the spool leaves that text unmended, named, and the run says so.
    EXPECT_TRUE(bin == damaged_bin_ || bin == whole_.bin || status == kStatusDamaged) << error;
    for (const auto& [path, original] : {std::pair{Dat(), damaged_dat_}, {Bin(), damaged_bin_}}) {
      EXPECT_FALSE(platform::StampOf(path + ".repair-new"));
      const std::vector<std::string> backups = Backups(path);
      EXPECT_EQ(backups.size(), ReadFileBytes(path) == original ? 0u : 1u) << error;
      for (const std::string& backup : backups) EXPECT_EQ(ReadFileBytes(backup), original);
    }
    lines.clear();
    EXPECT_NE(Repair(false, &lines, &error), kStatusUnreadable) << error;
    EXPECT_EQ(ReadFileBytes(Dat()), whole_.dat);
    EXPECT_EQ(ReadFileBytes(Bin()), whole_.bin);
    if (count < k) break;  // every operation has been failed once
    ++failures_seen;
  }
  EXPECT_GT(failures_seen, 5);
}

// A cut that was needed but could not be made (the disk filled while the mended .DAT was
// written), with nothing else to do: one refusal that says nothing was changed, exit status 2,
// and no line of a cut that did not happen.
TEST_F(BaseRepairTest, ACutThatFailedAloneChangesNothingAndSaysSo) {
  WriteFileBytes(Bin(), whole_.bin);
  ScopedCurrentDir in(board_.main_dir);
  std::vector<std::string> lines;
  std::string error;
  int status = 0;
  {
    platform::ScopedFaultHook hook([](platform::FileOp op, const std::string& path) {
      return op == platform::FileOp::kWrite && path.ends_with(".repair-new");
    });
    status = Repair(false, &lines, &error);
  }
  EXPECT_EQ(status, kStatusUnreadable);
  EXPECT_TRUE(lines.empty()) << lines.front();
  EXPECT_NE(error.find(": cannot repair: nothing was changed, the torn record at the end is not "
                       "cut: "),
            std::string::npos)
      << error;
  EXPECT_EQ(ReadFileBytes(Dat()), damaged_dat_);
  EXPECT_TRUE(Backups(Dat()).empty());
  EXPECT_TRUE(Backups(Bin()).empty());
}

// The board posts messages (a text appended to the .BIN, then its header to the .DAT) while
// repairs run one after the other: no byte it wrote is lost from either file.
TEST_F(BaseRepairTest, EveryByteABoardAppendsBesideTheRepairSurvives) {
  if (!platform::SwapHoldsWritersThrough(board_.main_dir)) {
    GTEST_SKIP() << "writers are not held off through the swap here (file_swap.h)";
  }
  ScopedCurrentDir in(board_.main_dir);
  WriteFileBytes(Dat(), whole_.dat);
  std::string lost = whole_.bin;
  std::fill_n(lost.begin() + static_cast<std::ptrdiff_t>(kTexts[0].size()), 6, '\0');
  WriteFileBytes(Bin(), lost);
  constexpr int kPosts = 30;
  std::string texts;
  std::string headers;
  for (int i = 0; i < kPosts; ++i) {
    const std::string text = "posted beside " + std::to_string(i) + "\r\n";
    headers += MessageHeaderBytes(static_cast<int32_t>(whole_.bin.size() + texts.size()) + 1,
                                  static_cast<int32_t>(text.size()), 100 + i);
    texts += text;
  }
  const auto append = [](const std::string& path, std::string_view bytes) {
    // Windows refuses a writer's open while the repair holds writers off: it tries again.
    platform::File f;
    while (!f.Open(path, platform::OpenMode::kAppend)) platform::SleepMs(1);
    int64_t end = 0;
    EXPECT_TRUE(f.Size(&end));
    EXPECT_TRUE(f.WriteAt(end, bytes.data(), bytes.size()));
    f.Close();
  };
  std::atomic<bool> done{false};
  std::thread board([&] {
    size_t at = 0;
    for (int i = 0; i < kPosts; ++i) {
      const size_t length = texts.find('\n', at) + 1 - at;
      append(Bin(), std::string_view(texts).substr(at, length));
      append(Dat(), std::string_view(headers).substr(static_cast<size_t>(i) * kHeader, kHeader));
      at += length;
      platform::SleepMs(3);
    }
    done = true;
  });
  RepairUntil(done, Dat());
  board.join();
  std::vector<std::string> lines;
  std::string error;
  EXPECT_EQ(Repair(false, &lines, &error), kStatusWhole) << error;
  EXPECT_TRUE(ReadFileBytes(Bin()) == whole_.bin + texts);
  EXPECT_TRUE(ReadFileBytes(Dat()) == whole_.dat + headers);
}

TEST_F(BaseRepairTest, RefusedWhileAnotherProgramWritesEitherFile) {
  ScopedCurrentDir in(board_.main_dir);
  std::vector<std::string> lines;
  std::string error;
  for (const std::string& path : {Dat(), Bin()}) {
    platform::File writer;
    ASSERT_TRUE(writer.Open(path, platform::OpenMode::kAppend));
    EXPECT_EQ(Repair(false, &lines, &error), kStatusBusy);
    EXPECT_NE(error.find("another program holds it open for writing"), std::string::npos) << error;
  }
  EXPECT_EQ(ReadFileBytes(Dat()), damaged_dat_);
  EXPECT_EQ(ReadFileBytes(Bin()), damaged_bin_);
  EXPECT_TRUE(Backups(Dat()).empty());
}

}  // namespace
}  // namespace tovak::dump
