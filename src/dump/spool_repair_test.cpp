// The spool's repair over spools damaged entry by entry, so that every whole entry is known: each
// comes out once and in order, each torn message whole in its base comes back whole, and nothing
// else stays.
#include "dump/spool_repair.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/fixture_board.h"
#include "tests/message_files.h"
#include "tests/scoped_temp_dir.h"

namespace tovak::dump {
namespace {

constexpr size_t kHeader = MessageHeaderRecord::kSize;

// Message 5's text holds NUL bytes in its base, where a power cut lost it: no copy of it is whole
// there, so its torn entry cannot be restored.
// Message 6's text is a posted file that holds a whole spool entry.
const std::vector<std::string> kTexts = {
    "first text\r\n",
    "second text\r\n",
    std::string(3000, 'm'),
    "fourth\r\n",
    std::string(700, 'v'),
    "sixth text\r\n",
    "attached:" + BaseOf({"an entry in a text\r\n"}).dat + "an entry in a text\r\n"};

// One piece of a spool as laid: a whole entry, the first bytes of one, or other bytes.
struct Piece {
  enum Kind { kWhole, kTorn, kBytes } kind;
  size_t message = 0;  // kWhole, kTorn
  size_t bytes = 0;    // kTorn: bytes of the entry laid; kBytes: how many
  char fill = '\0';    // kBytes: the byte, or 'r' for random bytes
};
Piece W(size_t m) { return {Piece::kWhole, m}; }
Piece T(size_t m, size_t bytes) { return {Piece::kTorn, m, bytes}; }
Piece B(size_t n, char fill) { return {Piece::kBytes, 0, n, fill}; }

class SpoolRepairTest : public ::testing::Test {
 protected:
  SpoolRepairTest() : board_(BuildBoard(dir_.path())) {
    BaseBytes base = BaseOf(kTexts);
    // Message 5: the spool holds its text; the base lost it.
    const size_t fifth_at = base.bin.find(kTexts[5]);
    base.bin.replace(fifth_at, kTexts[5].size(),
                     "sixth " + std::string(kTexts[5].size() - 6, '\0'));
    WriteFileBytes(board_.MessageBaseFile("GENERAL.DAT"), base.dat);
    WriteFileBytes(board_.MessageBaseFile("GENERAL.BIN"), base.bin);
    const BaseBytes spool_base = BaseOf(kTexts);
    for (size_t i = 0; i < kTexts.size(); ++i) {
      entries_.push_back(spool_base.dat.substr(i * kHeader, kHeader) + kTexts[i]);
    }
  }

  std::string Lay(const std::vector<Piece>& pieces) const {
    std::string spool;
    std::mt19937 random(7);
    for (const Piece& p : pieces) {
      if (p.kind == Piece::kWhole) spool += entries_[p.message];
      if (p.kind == Piece::kTorn) spool += entries_[p.message].substr(0, p.bytes);
      if (p.kind == Piece::kBytes) {
        for (size_t i = 0; i < p.bytes; ++i) {
          spool += p.fill == 'r' ? static_cast<char>(random() & 0xFF) : p.fill;
        }
      }
    }
    return spool;
  }

  std::string Entries(const std::vector<size_t>& messages) const {
    std::string spool;
    for (const size_t m : messages) spool += entries_[m];
    return spool;
  }

  // The mended spool, and the report.
  std::string Repair(const std::string& spool, bool with_board, SpoolRepairReport* report) const {
    std::string out;
    RepairFailure failure;
    const spool::ReadAt read = [&spool](int64_t at, char* to, size_t n, size_t* got) {
      const auto from = static_cast<size_t>(at);
      *got = from >= spool.size() ? 0 : std::min(n, spool.size() - from);
      std::copy_n(spool.data() + from, *got, to);
      return platform::Status();
    };
    const auto bases = spool::BoardBases(board_.sys_paths);
    EXPECT_TRUE(RepairSpool(
        "SPOOL.NET", static_cast<int64_t>(spool.size()), read, with_board ? bases.get() : nullptr,
        [&out](std::string_view bytes) {
          out += bytes;
          return platform::Status();
        },
        report, &failure))
        << failure.Line();
    return out;
  }

  // The messages of a spool by their entries' places, and what the repair said, for a failure.
  std::string Describe(const std::string& spool, const SpoolRepairReport& report) const {
    std::string text = "entries:";
    for (size_t at = 0; at < spool.size();) {
      const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const std::string& e) {
        return spool.compare(at, e.size(), e) == 0;
      });
      if (found == entries_.end()) {
        text += " (no entry from byte " + std::to_string(at + 1) + ")";
        break;
      }
      text += " " + std::to_string(found - entries_.begin());
      at += found->size();
    }
    for (const std::string& line : report.lines) text += "\n" + line;
    return text;
  }

  ScopedTempDir dir_;
  BuiltBoard board_;
  std::vector<std::string> entries_;
};

TEST_F(SpoolRepairTest, EveryWholeEntryOnceInOrderAndTornMessagesFromTheirBase) {
  struct Case {
    const char* name;
    std::vector<Piece> spool;
    std::vector<size_t> with_board;  // the mended spool's messages
    bool lost_with_board;
    std::vector<size_t> without_board;
    bool lost_without_board;
  };
  const Case cases[] = {
      {"torn text at the end", {W(0), W(1), T(2, kHeader + 100)}, {0, 1, 2}, false, {0, 1}, true},
      // Through its sequence number a header cut short still names the one header of the base
      // it began; shorter, it is dropped.
      {"header cut short at the end", {W(0), T(1, 300)}, {0, 1}, false, {0}, true},
      {"header cut short before its sequence number", {W(0), T(1, 259)}, {0}, true, {0}, true},
      {"only NUL bytes at the end", {W(0), W(1), B(900, '\0')}, {0, 1}, false, {0, 1}, false},
      {"old tear", {W(0), T(1, kHeader + 5), W(2), W(3)}, {0, 1, 2, 3}, false, {0, 2, 3}, true},
      {"old tear of a short header",
       {W(0), T(2, 200), W(1), W(3)},
       {0, 1, 3},
       true,
       {0, 1, 3},
       true},
      {"old tear of a header", {W(0), T(2, 400), W(1), W(3)}, {0, 2, 1, 3}, false, {0, 1, 3}, true},
      // Entry 1's text is a whole spool entry (a posted file that holds one): it stays one entry.
      {"an entry inside a text, then a torn end",
       {W(0), W(6), T(2, kHeader + 40)},
       {0, 6, 2},
       false,
       {0, 6},
       true},
      // Without the board's tables the first torn entry, whose claimed length ends inside the
      // next entry's header, cannot be told from a whole one: no chain reaches the end from the
      // entry after it (the second tear is in the way), and a text name alone is no evidence.
      {"two tears",
       {W(0), T(1, kHeader + 3), W(2), T(3, kHeader + 2), W(4)},
       {0, 1, 2, 3, 4},
       false,
       {},
       true},
      {"bytes of no entry between",
       {W(0), B(1000, 'r'), W(1), W(2)},
       {0, 1, 2},
       true,
       {0, 1, 2},
       true},
      {"NUL bytes between", {W(0), B(700, '\0'), W(3)}, {0, 3}, false, {0, 3}, false},
      {"torn message whose base lost its text", {W(0), T(5, kHeader + 4)}, {0}, true, {0}, true},
      {"torn at the start", {T(4, kHeader + 9), W(0)}, {4, 0}, false, {0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string spool = Lay(c.spool);
    for (const bool with_board : {true, false}) {
      SCOPED_TRACE(with_board ? "with the board's tables" : "without them");
      SpoolRepairReport report;
      const std::string mended = Repair(spool, with_board, &report);
      EXPECT_TRUE(report.Needed());
      if (with_board || !c.without_board.empty()) {
        EXPECT_TRUE(mended == Entries(with_board ? c.with_board : c.without_board))
            << Describe(mended, report);
      }
      EXPECT_EQ(report.lost, with_board ? c.lost_with_board : c.lost_without_board);
      EXPECT_EQ(report.size, static_cast<int64_t>(mended.size()));
      for (const std::string& line : report.lines) {
        // "Post it again" only where the base was looked at and lacks the message.
        if (line.find("post it again") != std::string::npos) {
          EXPECT_TRUE(with_board) << line;
        }
      }
      // A second repair changes nothing.
      SpoolRepairReport again;
      EXPECT_EQ(Repair(mended, with_board, &again), mended);
      EXPECT_FALSE(again.Needed());
    }
  }
}

TEST_F(SpoolRepairTest, EachDroppedRunIsNamedWithItsMessage) {
  SpoolRepairReport report;
  Repair(Lay({W(0), T(5, kHeader + 4), W(1), B(10, 'r')}), true, &report);
  ASSERT_EQ(report.lines.size(), 3u);
  EXPECT_EQ(report.lines[0].find("SPOOL.NET: dropped 586 bytes from byte " +
                                 std::to_string(entries_[0].size() + 1) +
                                 ", the torn entry of message 47 of GENERAL, subject \"Test\": "
                                 "its base does not hold it whole ("),
            0u)
      << report.lines[0];
  EXPECT_NE(report.lines[0].find("holds NUL bytes where text was lost): post it again"),
            std::string::npos);
  EXPECT_EQ(report.lines[1].find("SPOOL.NET: salvaged 1 whole entry after the damage"), 0u);
  EXPECT_EQ(report.lines[2].find("SPOOL.NET: dropped 10 bytes from byte "), 0u);
  EXPECT_EQ(report.dropped_runs, 2);
  EXPECT_EQ(report.dropped_bytes, 596);
  EXPECT_EQ(report.kept, 1);
  EXPECT_EQ(report.salvaged, 1);
}

}  // namespace
}  // namespace tovak::dump
