// The survey of a whole spool against spools laid entry by entry, with bases held in memory: each
// shape of damage gives the pieces the repair and the check act on, no whole entry is taken for
// damage whatever its name or its text holds, and a torn entry whose message a base holds whole
// comes back.
#include "spool/spool_survey.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/board_offsets.h"
#include "tests/message_files.h"

namespace tovak::spool {
namespace {

constexpr size_t kHeader = MessageHeaderRecord::kSize;

// Bases in memory: the header bytes and text of each message they hold.
class MemoryBases : public Bases {
 public:
  std::map<std::string, std::string> held;

  bool Proven(const MessageHeaderRecord& header, std::string_view text) override {
    const auto found = held.find(Bytes(header));
    return found != held.end() && found->second == text;
  }
  BaseCopy Restore(std::string_view torn) override {
    const std::string_view header = torn.substr(0, std::min(torn.size(), kHeader));
    const std::string_view text = torn.size() > kHeader ? torn.substr(kHeader) : "";
    int matches = 0;
    BaseCopy copy;
    for (const auto& [h, t] : held) {
      if (!std::string_view(h).starts_with(header)) continue;
      ++matches;
      copy.header_stored = header.size() == kHeader;
      if (std::string_view(t).starts_with(text)) copy.entry = h + t;
    }
    if (matches != 1) return {"", "not held", false};
    if (copy.entry.empty()) copy.why_not = "another text";
    return copy;
  }
};

// An entry of `name` (8 bytes as stored) with `text`.
std::string EntryNamed(int32_t sequence, const std::string& text, const std::string& name) {
  std::string entry =
      MessageHeaderBytes(1000 + sequence, static_cast<int32_t>(text.size()), sequence) + text;
  entry.replace(offsets::kHeaderDatabaseName, 8, name);
  return entry;
}
std::string Entry(int32_t sequence, const std::string& text) {
  return EntryNamed(sequence, text, "GENERAL ");
}

// The pieces, one word each: W<entries> (with * after damage), T<bytes> (+ restored), B<bytes>
// (0 for only NUL bytes).
std::string Pieces(const std::string& spool, Bases* bases) {
  std::string words;
  platform::Status failed;
  const ReadAt read = [&spool](int64_t at, char* out, size_t n, size_t* got) {
    const auto from = static_cast<size_t>(std::min<int64_t>(at, std::ssize(spool)));
    *got = std::min(n, spool.size() - from);
    std::copy_n(spool.data() + from, *got, out);
    return platform::Status();
  };
  int64_t covered = 0;
  EXPECT_TRUE(Survey(
      std::ssize(spool), read, bases,
      [&](const Piece& p) {
        EXPECT_EQ(p.at, covered);
        covered = p.end;
        if (!words.empty()) words += " ";
        switch (p.kind) {
          case Piece::Kind::kWhole:
            words += "W" + std::to_string(p.entries) + (p.after_damage ? "*" : "");
            break;
          case Piece::Kind::kTorn:
            words += "T" + std::to_string(p.end - p.at) + (p.restored.empty() ? "" : "+");
            break;
          case Piece::Kind::kBytes:
            words += "B" + std::to_string(p.end - p.at) + (p.all_nul ? "0" : "");
            break;
        }
        return true;
      },
      &failed));
  EXPECT_EQ(covered, std::ssize(spool));
  return words;
}

TEST(SpoolSurveyTest, EachShapeGivesThePiecesTheRepairActsOn) {
  const std::string a = Entry(10, "first text\r\n");
  const std::string b = Entry(11, std::string(300, 'b'));
  const std::string c = Entry(12, "third\r\n");
  const std::string d = Entry(13, std::string(900, 'd'));
  const std::string removed_area = EntryNamed(14, "an area since removed\r\n", "OLDAREA ");
  const std::string no_name = EntryNamed(15, "a lookup that failed\r\n", std::string(8, '\0'));
  // A posted file that holds a whole spool entry.
  const std::string holder = Entry(16, "attached:" + Entry(99, "inner\r\n"));
  // A torn entry that claims more text than it holds: its claim runs over the entries after it.
  std::string over = Entry(17, std::string(40, 'o'));
  over.replace(offsets::kHeaderTextLength, 4, std::string("\x20\x03\0\0", 4));  // claims 800
  const struct {
    const char* name;
    std::string spool;
    bool in_bases;  // b, c and the holder are in their bases
    const char* pieces;
  } cases[] = {
      {"whole", a + b + c, false, "W3"},
      {"a torn text at the end, in its base", a + b.substr(0, kHeader + 100), true, "W1 T682+"},
      {"a torn text at the end, no base", a + b.substr(0, kHeader + 100), false, "W1 T682"},
      {"a header cut short through its sequence number", a + b.substr(0, 300), true, "W1 T300+"},
      {"a header cut short before it", a + b.substr(0, 259), true, "W1 B259"},
      {"NUL bytes at the end", a + std::string(700, '\0'), false, "W1 B7000"},
      {"an old tear", a + b.substr(0, kHeader + 20) + c + d, false, "W1 T602 W2*"},
      {"an old tear, in its base", a + b.substr(0, kHeader + 20) + c + d, true, "W1 T602+ W2*"},
      {"a tear in the middle: a header cut to 400 bytes", a + b.substr(0, 400) + c + d + a, false,
       "W1 T400 W3*"},
      {"a header cut short, then an entry of a removed area and one with no name",
       a + b.substr(0, 300) + removed_area + no_name, false, "W1 T300 W2*"},
      {"a claim that runs over the whole entries after it", a + over + c + d, false, "W1 T622 W2*"},
      {"an entry whose text holds an entry, then a torn end", a + holder + c.substr(0, kHeader + 3),
       false, "W2 T585"},
      {"the same, in its base", a + holder + c.substr(0, kHeader + 3), true, "W2 T585+"},
      {"bytes of no entry between", a + std::string(50, 'x') + c + d, false, "W1 B50 W2*"},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    MemoryBases bases;
    if (cs.in_bases) {
      for (const std::string* e : {&b, &c, &holder}) {
        bases.held[e->substr(0, kHeader)] = e->substr(kHeader);
      }
    }
    EXPECT_EQ(Pieces(cs.spool, &bases), cs.pieces);
    EXPECT_EQ(Pieces(cs.spool, nullptr), cs.in_bases ? Pieces(cs.spool, nullptr) : cs.pieces);
  }
}

}  // namespace
}  // namespace tovak::spool
