// Tests of whole-file reads, CR LF line reads, key=value lookup and appending to text files.
#include "common/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/strings.h"
#include "tests/scoped_temp_dir.h"

namespace tovak {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The path with spaces around it, which every operation trims away.
std::string Spaced(const std::string& path) { return std::string("  ").append(path).append(" "); }

// Files are written and read through dir_.File and passed to the code under test through Board,
// with "\" before the name.
class TextFileTest : public testing::Test {
 protected:
  // Board paths join directories with "\" on every platform.
  std::string Board(const std::string& name) const { return dir_.path() + "\\" + name; }
  // Binary mode keeps NUL and CR LF bytes as written; the file is truncated first, so a loop can
  // reuse one name.
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_.File(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(dir_.File(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ScopedTempDir dir_;
};

TEST_F(TextFileTest, ReadTextFileGivesEveryByteUnchanged) {
  // sizeof(raw) - 1 drops only the NUL the literal ends with and keeps the embedded one, which
  // std::string(raw) would stop at.
  const char raw[] = "line 1\r\n\0\xE9\x1A lone\r and\n\r\n";
  const std::string bytes(raw, sizeof(raw) - 1);
  Write("MSG.TXT", bytes);
  Write("EMPTY.TXT", "");
  fs::create_directory(dir_.File("SUB"));
  EXPECT_EQ(ReadTextFile(Board("MSG.TXT")), bytes);
  EXPECT_EQ(ReadTextFile(Spaced(Board("MSG.TXT"))), bytes);
  EXPECT_EQ(ReadTextFile(Board("EMPTY.TXT")), "");
  EXPECT_EQ(ReadTextFile(Board("MISSING.TXT")), "");
  EXPECT_EQ(ReadTextFile(Board("SUB")), "");
  EXPECT_EQ(ReadTextFile(Board("*.TXT")), "");
}

TEST_F(TextFileTest, ReadWholeFileTellsMissingFromEmpty) {
  Write("EMPTY.TXT", "");
  Write("MSG.TXT", "abc");
  // content starts as "stale", so the empty result shows that a failed read clears it rather than
  // leaving it alone.
  std::string content = "stale";
  EXPECT_TRUE(ReadWholeFile(Board("MSG.TXT"), &content));
  EXPECT_EQ(content, "abc");
  EXPECT_TRUE(ReadWholeFile(Board("EMPTY.TXT"), &content));
  EXPECT_EQ(content, "");
  content = "stale";
  EXPECT_FALSE(ReadWholeFile(Board("MISSING.TXT"), &content));
  EXPECT_EQ(content, "");
  EXPECT_FALSE(ReadWholeFile(Board("*.TXT"), &content));
  EXPECT_FALSE(ReadWholeFile("", &content));
}

TEST_F(TextFileTest, ReadWholeFileRefusesTwoGibibytes) {
  Write("HUGE.BIN", "");
  // A sparse file reaches 2 GiB without using the disk space; it is refused by its size alone.
  fs::resize_file(dir_.File("HUGE.BIN"), 2147483648);  // sparse
  std::string content;
  EXPECT_FALSE(ReadWholeFile(Board("HUGE.BIN"), &content));
  EXPECT_EQ(ReadTextFile(Board("HUGE.BIN")), "");
}

// The stripped text read from the end backwards in blocks must equal the whole file stripped in
// memory, for trailing runs that cross the block edges and pairs split across them.
TEST_F(TextFileTest, ReadStrippedTextAgreesWithStrippingTheWholeText) {
  // A fixed seed makes the random tails the same on every run, so a failure can be repeated.
  std::mt19937 random(7);
  const char alphabet[] = {' ', '\r', '\n', 'x'};
  std::vector<std::string> contents = {"",        " ",    "\r\n", "\n\r", "x\r", "x \r\n \r\n  ",
                                       "x\r\r\n", "x\n\n"};
  // The sizes sit around one 4096-byte block (4094 to 4097), two blocks (8191) and many blocks
  // (20000), so trailing runs and the text before them cross block edges at different offsets.
  for (const size_t run : {4094, 4095, 4096, 4097, 8191, 20000}) {
    for (const std::string lead : {"a", "ab", "a\r"}) {
      std::string crlf;
      // Every third piece puts a space before its CR LF, so the strip has to alternate between
      // dropping spaces and dropping pairs.
      for (size_t i = 0; i < run; ++i) crlf += (i % 3 == 0) ? " \r\n" : "\r\n";
      contents.push_back(lead + crlf);
      // A long body followed by a lead ending in "a", "b" or a lone CR and then 0 to 6 spaces
      // makes the kept text end near a block edge.
      contents.push_back(std::string(run, 'y') + lead + std::string(run % 7, ' '));
    }
  }
  for (int i = 0; i < 200; ++i) {
    std::string tail(random() % 9000, ' ');
    // The tail is mostly spaces, CRs and LFs, which pair up at random; when random() % 8 is 0 the
    // choice widens to include "x", which stops the strip inside the tail.
    for (char& c : tail) c = alphabet[random() % (random() % 8 == 0 ? 4 : 3)];
    // Up to 40000 leading bytes make many texts longer than the 30000 limit and several blocks
    // long.
    contents.push_back(std::string(random() % 40000, 'z') + tail);
  }
  for (const std::string& content : contents) {
    Write("MSG.TXT", content);
    const std::string stripped = StripTrailingLineEnds(content);
    // Limit 0 asks for nothing, 3 for a prefix, 30000 for a cut within long texts, and npos for
    // the whole stripped text; substr(0, limit) gives the expected result in each case.
    for (const size_t limit : {size_t{0}, size_t{3}, size_t{30000}, std::string::npos}) {
      std::string text = "stale";
      ASSERT_TRUE(ReadStrippedText(Board("MSG.TXT"), limit, &text)) << content.size();
      ASSERT_EQ(text, stripped.substr(0, limit)) << content.size() << " bytes, limit " << limit;
    }
  }
}

TEST_F(TextFileTest, ReadStrippedTextFailsAsAWholeRead) {
  Write("HUGE.BIN", "");
  fs::resize_file(dir_.File("HUGE.BIN"), 2147483648);  // sparse
  fs::create_directory(dir_.File("SUB"));
  // A 2 GiB file, a directory, a missing file and a pattern must all fail and leave the text
  // empty, as ReadWholeFile does.
  for (const char* name : {"HUGE.BIN", "SUB", "MISSING.TXT", "*.TXT"}) {
    std::string text = "stale";
    EXPECT_FALSE(ReadStrippedText(Board(name), 30000, &text)) << name;
    EXPECT_EQ(text, "") << name;
  }
}

// A trailing CR LF gives a final empty line, an empty file gives one empty line, and a lone CR or
// LF stays inside its line.
TEST_F(TextFileTest, ReadTextLinesSplitsAtCrLfOnly) {
  const struct {
    std::string bytes;
    Lines expected;
  } cases[] = {
      {"a\r\nb\r\n", {"", "a", "b", ""}},           {"a\r\nb", {"", "a", "b"}},     {"", {"", ""}},
      {"one\rtwo\nthree", {"", "one\rtwo\nthree"}}, {"\r\n\r\n", {"", "", "", ""}},
  };
  for (const auto& c : cases) {
    Write("LINES.TXT", c.bytes);
    Lines lines = {"old", "lines"};
    EXPECT_TRUE(ReadTextLines(Spaced(Board("LINES.TXT")), &lines)) << c.bytes;
    EXPECT_EQ(lines, c.expected) << c.bytes;
  }
}

// The stale lines are replaced even on failure, leaving only the empty element 0.
TEST_F(TextFileTest, ReadTextLinesOfAMissingFile) {
  Lines lines = {"old", "lines", "here"};
  EXPECT_FALSE(ReadTextLines(Board("MISSING.TXT"), &lines));
  EXPECT_EQ(lines, Lines{""});
}

// Keys are compared after trimming spaces and ignoring case; the value is kept exactly as stored
// after the first "=", spaces included.
TEST_F(TextFileTest, GetKeyValue) {
  Write("NET.1",
        "SystemID = 42 \r\nsystemid=7\r\nPath=a=b=c\r\nFlag\r\n\t Tab=1\r\n\xE9t\xE9=summer\r\n"
        "Empty=\r\n");
  const struct {
    std::string key;
    std::string expected;
  } cases[] = {
      {"systemid", " 42 "},  // first match wins, value kept with its spaces
      {"  SYSTEMID  ", " 42 "},
      {"path", "a=b=c"},
      {"Flag", ""},     // a line without "=" has an empty value
      {"\t Tab", "1"},  // keys lose spaces, not tabs
      {"Tab", ""},
      {"\xC9T\xC9", "summer"},  // Western letter case pairs
      {"Empty", ""},
      {"Missing", ""},
      {"", ""},
      {"   ", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetKeyValue(c.key, Spaced(Board("NET.1"))), c.expected) << c.key;
  }
  // NET.2 was never written, so the lookup in a missing file is empty.
  EXPECT_EQ(GetKeyValue("SystemID", Board("NET.2")), "");
  EXPECT_EQ(GetKeyValue("SystemID", ""), "");
}

// "first" plus CR LF makes 7 bytes; three raw bytes with no line end make 10; an empty text with
// its line end adds CR LF, making 12, so every write lands after the earlier ones.
TEST_F(TextFileTest, WriteTextFileAppendsAtTheEnd) {
  EXPECT_TRUE(WriteTextFile(Board("OUT.BIN"), "first", /*no_line_end=*/false));
  EXPECT_EQ(Read("OUT.BIN"), "first\r\n");
  EXPECT_TRUE(WriteTextFile(Spaced(Board("OUT.BIN")), std::string("a\0b", 3), true));
  EXPECT_EQ(Read("OUT.BIN"), std::string("first\r\na\0b", 10));
  EXPECT_TRUE(WriteTextFile(Board("OUT.BIN"), "", false));
  EXPECT_EQ(Read("OUT.BIN"), std::string("first\r\na\0b\r\n", 12));

  // An empty text with no line end writes nothing, yet the file must still be created.
  EXPECT_TRUE(WriteTextFile(Board("NEW.BIN"), "", true));
  EXPECT_TRUE(fs::exists(dir_.File("NEW.BIN")));
  EXPECT_EQ(Read("NEW.BIN"), "");
}

TEST_F(TextFileTest, WriteTextFileFailures) {
  EXPECT_FALSE(WriteTextFile("", "text", false));
  EXPECT_FALSE(WriteTextFile("   ", "text", false));
  // The missing directory is not created by the write: a path inside it just fails.
  EXPECT_FALSE(WriteTextFile(Board("NO_DIR\\OUT.BIN"), "text", false));
  EXPECT_FALSE(fs::exists(dir_.File("NO_DIR")));
  fs::create_directory(dir_.File("SUB"));
  // A directory opens for no append, so naming one fails.
  EXPECT_FALSE(WriteTextFile(Board("SUB"), "text", false));
}

}  // namespace
}  // namespace tovak
