// Runs of lines about consecutive messages with the same finding, written as one line.
#include "dump/line_groups.h"

#include <gtest/gtest.h>

namespace tovak::dump {
namespace {

// Feeds each line to a LineGroups and collects whatever it passes on; the inner block ends
// `groups` before `out` is returned, so lines it still holds reach `out` first.
std::vector<std::string> Grouped(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  {
    LineGroups groups([&out](const std::string& line) { out.push_back(line); });
    for (const std::string& line : lines) groups.Add(line);
  }
  return out;
}

// One line per message number from `from` to `to` inclusive, differing only in that number and the
// byte range (n=11 gives bytes 110-119); empty when `from` exceeds `to`.
std::vector<std::string> Outside(int64_t from, int64_t to) {
  std::vector<std::string> lines;
  for (int64_t n = from; n <= to; ++n) {
    lines.push_back("G.DAT: message " + std::to_string(n) + ": text at bytes " +
                    std::to_string(n * 10) + "-" + std::to_string(n * 10 + 9) +
                    " lies outside G.BIN, which has 100 bytes");
  }
  return lines;
}

TEST(LineGroupsTest, MoreThanTenConsecutiveBecomeOne) {
  // Ten stay as they are.
  EXPECT_EQ(Grouped(Outside(11, 20)), Outside(11, 20));
  // Eleven are one line; the numbers that differ show as "..".
  std::vector<std::string> lines = {"G.DAT: 40 byte(s)"};
  for (const std::string& l : Outside(11, 21)) lines.push_back(l);
  // A different finding, so this line ends the run before it.
  lines.push_back("G.DAT: 21 messages, 11 problems, 0 warnings");
  EXPECT_EQ(Grouped(lines),
            (std::vector<std::string>{
                "G.DAT: 40 byte(s)",
                "G.DAT: messages 11-21: text at bytes ..-.. lies outside G.BIN, which has 100 "
                "bytes (11 messages)",
                "G.DAT: 21 messages, 11 problems, 0 warnings"}));

  // A gap in the numbers, or another finding, ends a run.
  std::vector<std::string> broken = Outside(1, 5);
  // Message 6 is skipped, leaving runs of five (1-5) and six (7-12), neither more than ten, so
  // nothing is grouped.
  for (const std::string& l : Outside(7, 12)) broken.push_back(l);
  EXPECT_EQ(Grouped(broken), broken);
  std::vector<std::string> mixed = Outside(1, 11);
  // Inserted at index 5, after message 5, this splits 1-11 into runs of five and six.
  mixed.insert(mixed.begin() + 5, "G.DAT: message 6: text length -1 is negative");
  EXPECT_EQ(Grouped(mixed), mixed);
}

TEST(LineGroupsTest, TheRepairsLinesGroupWhateverTheMessagesNames) {
  std::vector<std::string> lines;
  // 999999 - 588236 + 1 = 411764 lines; the message number and subject change on every line, yet
  // only the record number counts toward the run.
  for (int n = 588236; n <= 999999; ++n) {
    lines.push_back("G.DAT: record " + std::to_string(n) + ": message " + std::to_string(n + 7) +
                    " of GENERAL, subject \"News " + std::to_string(n % 3) +
                    "\": text past the end of the .BIN, not mended: no whole copy of it in the "
                    "spools");
  }
  EXPECT_EQ(Grouped(lines), (std::vector<std::string>{
                                "G.DAT: records 588236-999999: text past the end of the .BIN, not "
                                "mended: no whole copy of it in the spools (411764 messages)"}));
}

}  // namespace
}  // namespace tovak::dump
