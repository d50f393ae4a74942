// The spool's layout read from bytes: where the walk stops and why, and which entries the backward
// scan finds reaching the end.
#include "spool/spool_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/message_files.h"

namespace tovak::spool {
namespace {

std::string Entry(int32_t sequence, const std::string& text) {
  return MessageHeaderBytes(1, static_cast<int32_t>(text.size()), sequence) + text;
}

// A header that cannot start an entry: its text has no place.
std::string Placeless(int32_t length) { return MessageHeaderBytes(0, length, 7); }

Walk WalkBytes(const std::string& bytes, int64_t from = 0) {
  return WalkSpool(
      std::ssize(bytes),
      [&bytes](int64_t at, char* out, size_t n, size_t* got) {
        const auto left = static_cast<size_t>(std::max<int64_t>(0, std::ssize(bytes) - at));
        *got = std::min(n, left);
        std::copy_n(bytes.data() + at, *got, out);
        return platform::Status();
      },
      from);
}

TEST(SpoolFormatTest, TheWalkStopsWhereTheWholeEntriesEnd) {
  const std::string a = Entry(1, "first\r\n");
  const std::string b = Entry(2, std::string(70000, 'b'));  // more than one block of the walk
  const int64_t ab = std::ssize(a + b);
  struct Case {
    const char* what;
    std::string bytes;
    Tail tail;
    int64_t entries;
    int64_t whole_end;
    bool header_whole;
  };
  const std::vector<Case> cases = {
      {"empty", "", Tail::kNone, 0, 0, false},
      {"whole entries", a + b, Tail::kNone, 2, ab, false},
      {"an empty text", a + Entry(3, ""), Tail::kNone, 2, ab - std::ssize(b) + kHeaderSize, false},
      {"a header cut short", a + b + Entry(3, "x").substr(0, 300), Tail::kTorn, 2, ab, false},
      {"a text cut short", a + b + Entry(3, "xyz").substr(0, 584), Tail::kTorn, 2, ab, true},
      {"only NUL bytes", a + b + std::string(900, '\0'), Tail::kTorn, 2, ab, false},
      {"a placeless header before data", a + b + Placeless(3) + "abc", Tail::kLostStep, 2, ab,
       false},
      {"a text longer than any entry's", a + b + MessageHeaderBytes(1, kMaxEntryText + 1, 3) + "x",
       Tail::kLostStep, 2, ab, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Walk walk = WalkBytes(c.bytes);
    EXPECT_EQ(walk.tail, c.tail);
    EXPECT_EQ(walk.entries, c.entries);
    EXPECT_EQ(walk.whole_end, c.whole_end);
    EXPECT_EQ(walk.size, std::ssize(c.bytes));
    EXPECT_EQ(walk.header_whole, c.header_whole);
    // Walked on from the second entry, the walk finds the same end.
    if (c.entries == 2) {
      EXPECT_EQ(WalkBytes(c.bytes, std::ssize(a)).whole_end, c.whole_end);
    }
  }
}

// The walk reads the header as a record and the scan reads it from bytes: both must find one end.
TEST(SpoolFormatTest, AHeaderAndItsBytesEndTheEntryAlike) {
  const std::vector<std::string> headers = {
      MessageHeaderBytes(1, 0, 1),
      MessageHeaderBytes(9, 30000, 1),
      MessageHeaderBytes(1, kMaxEntryText, 1),
      MessageHeaderBytes(1, kMaxEntryText + 1, 1),
      MessageHeaderBytes(1, -1, 1),
      MessageHeaderBytes(0, 5, 1),
      MessageHeaderBytes(-3, 5, 1),
  };
  for (const std::string& bytes : headers) {
    const std::string in_file = "pad" + bytes;
    const MessageHeaderRecord header = HeaderAt(in_file, 3);
    EXPECT_EQ(EntryEnd(header, 3), EntryEnd(in_file, 3));
    EXPECT_EQ(EntryEnd(header, 3) >= 0, PlausibleHeader(header));
  }
  EXPECT_EQ(EntryEnd(std::string_view(MessageHeaderBytes(1, 0, 1)).substr(1), 0), -1);
}

TEST(SpoolFormatTest, TheScanFindsTheEarliestChainThatReachesTheEnd) {
  const std::string a = Entry(1, "one");
  const std::string b = Entry(2, "two two");
  const std::string torn = Entry(3, "lost text").substr(0, 590);
  struct Case {
    const char* what;
    std::string bytes;
    int64_t after;
    int64_t start;
    int64_t entries;
  };
  // Inside a header, its zero fields read a few bytes off make "entries" of an empty text: the
  // scan cannot tell them from entries, so a caller that has read a header starts after it.
  const int64_t t = std::ssize(torn);
  const std::vector<Case> cases = {
      {"entries after a tear", torn + a + b, kHeaderSize - 1, t, 2},
      {"a byte after them breaks the chain", torn + a + b + "x", kHeaderSize - 1, -1, 0},
      {"fewer bytes than a header", "short", -1, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Found the same wherever the bytes lie in the file.
    for (const int64_t bytes_at : {int64_t{0}, int64_t{1000}}) {
      const WholeRun run = FindWholeRun(c.bytes, bytes_at, c.after + bytes_at);
      EXPECT_EQ(run.start, c.start < 0 ? -1 : c.start + bytes_at);
      EXPECT_EQ(run.entries, c.entries);
    }
  }
  // A start the caller does not take is no entry's: no chain runs through it.
  const std::string bytes = torn + a + b;
  const int64_t b_at = t + std::ssize(a);
  const auto only = [](std::vector<int64_t> starts) {
    return [starts](int64_t start, int64_t) {
      return std::find(starts.begin(), starts.end(), start) != starts.end();
    };
  };
  EXPECT_EQ(ScanBackward(bytes, 0, only({t, b_at})), t);
  EXPECT_EQ(ScanBackward(bytes, 0, only({b_at})), b_at);
  EXPECT_EQ(ScanBackward(bytes, 0, only({t})), -1);
}

TEST(SpoolFormatTest, TheTailIsDescribedForAnOperator) {
  const std::string a = Entry(1, "one");
  const std::string torn = MessageHeaderBytes(1, 50, 12, "News") + "abc";
  EXPECT_EQ(DescribeTail("SPOOL.NET", WalkBytes(a)), "SPOOL.NET ends with a whole entry");
  const std::string line = DescribeTail("SPOOL.NET", WalkBytes(a + torn));
  EXPECT_EQ(line.substr(0, line.find(" (")),
            "SPOOL.NET ends in a torn entry: " + std::to_string(torn.size()) + " bytes from byte " +
                std::to_string(a.size() + 1));
  EXPECT_NE(line.find("message 12 of "), std::string::npos);
  EXPECT_NE(line.find("subject \"News\""), std::string::npos);
}

}  // namespace
}  // namespace tovak::spool
