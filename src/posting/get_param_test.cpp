#include "posting/get_param.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/process.h"

namespace tovak {
namespace {

struct Case {
  const char* arguments;
  const char* name;
  const char* expected;
};

TEST(GetParamTest, LooksUpOptionsAsTyped) {
  const Case cases[] = {
      {"/FILE=NEWS.TXT /DB=GENERAL", "/DB", "GENERAL"},
      {"/FILE=NEWS.TXT /DB=GENERAL", "DB", "GENERAL"},
      {"/FILE=NEWS.TXT /DB=GENERAL", "/db", "GENERAL"},
      {"/FILE=NEWS.TXT /DB=GENERAL", " /Db ", "GENERAL"},
      {"/file=NEWS.TXT", "/FILE", "NEWS.TXT"},
      {"/DB=A /DB=B", "/DB", "A"},
      {"/VERSION", "/VER", ""},
      {"/VER", "/VERSION", ""},
      {"/VERS", "/VER", ""},
      {"/FILE", "/FILE", "1"},
      {"/FILE=", "/FILE", "1"},
      {"/FILE=  ", "/FILE", "1"},
      {"/DB =GENERAL", "/DB", "1"},
      {"/FILE NEWS.TXT", "/FILE", "1"},
      {"/SUBJECT=Weekly news", "/SUBJECT", "Weekly news"},
      {"/SUBJECT=Now /and then", "/SUBJECT", "Now"},
      {"/SUBJECT=Now /and then", "/AND", "1"},
      {"/FILE=C:/IN/NEWS.TXT", "/FILE", "C:/IN/NEWS.TXT"},
      {"/FILE=\"C:\\My Files\\news.txt\"", "/FILE", "C:\\My Files\\news.txt"},
      {"/SUBJECT=\"Hello\" world", "/SUBJECT", "Hello"},
      {"/SUBJECT=\"Hello world", "/SUBJECT", "Hello world"},
      {"/SUBJECT=\"  padded  \"", "/SUBJECT", "  padded  "},
      {"/FILE=\"C:\\A /B.TXT\"", "/FILE", "C:\\A"},
      {"? /FILE=X", "/?", "1"},
      {"VER", "/VER", "1"},
      {"", "/FILE", ""},
      {"   ", "/?", ""},
      {"/FILE=  NEWS.TXT  ", "/FILE", "NEWS.TXT"},
      {"/SUBJECT=a=b /DB=X", "/SUBJECT", "a=b"},
      {"/FROM=7  /DB=X", "/DB", "X"},
      {"/FILE=A/B /DB=X", "/FILE", "A/B"},
      {"//FILE=X", "/FILE", ""},
      {"/ /FILE=X", "/FILE", "X"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetParam(c.arguments, c.name), c.expected)
        << "arguments [" << c.arguments << "] name [" << c.name << "]";
  }
}

// Launchers that start the program from a list of arguments (wine from a shell, .NET, Python) put
// quotes around each argument that holds a space. Such an option starts after the space, its
// closing quote dropped; a quote anywhere else means what it always meant.
TEST(GetParamTest, AQuotedOptionStartsAfterItsQuote) {
  const std::string wine = "/FILE=NEWS.TXT /DB=GENERAL \"/SUBJECT=from wine 12-13-26\"";
  const Case cases[] = {
      {wine.c_str(), "/DB", "GENERAL"},
      {wine.c_str(), "/SUBJECT", "from wine 12-13-26"},
      {"\"/FILE=C:\\My Files\\news.txt\" /DB=GENERAL", "/FILE", "C:\\My Files\\news.txt"},
      {"\"/FILE=C:\\My Files\\news.txt\" /DB=GENERAL", "/DB", "GENERAL"},
      {"/DB=A \"/subject=Two  words\"", "/SUBJECT", "Two  words"},
      {"/DB=A \"/ALTHANDLE=The Bot\" \"/FROM=Jo Ann\"", "/ALTHANDLE", "The Bot"},
      {"/DB=A \"/ALTHANDLE=The Bot\" \"/FROM=Jo Ann\"", "/FROM", "Jo Ann"},
      {"/DB=A \"/SUBJECT=\"", "/SUBJECT", "1"},
      {"/DB=A \"/SUBJECT=no closing quote", "/SUBJECT", "no closing quote"},
      // Not an option name, or no "=": the quote starts nothing.
      {"/SUBJECT=Say \"/help\" to the bot", "/SUBJECT", "Say \"/help\" to the bot"},
      {"/SUBJECT=Say \"/help=me\" /DB=A", "/SUBJECT", "Say \"/help=me\""},
      {"/DB=A \"/SUBJECT\"", "/DB", "A \"/SUBJECT\""},
      {"/SUBJECT=x\"/DB=B\"", "/SUBJECT", "x\"/DB=B\""},  // not at the start of a word
      // The quote rule of a value stays: a value that begins with a quote ends at the next one.
      {"/SUBJECT=\"Hello\" world \"/DB=B\"", "/SUBJECT", "Hello"},
      {"/SUBJECT=\"Hello\" world \"/DB=B\"", "/DB", "B"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetParam(c.arguments, c.name), c.expected)
        << "arguments [" << c.arguments << "] name [" << c.name << "]";
  }
}

// Windows hands the program its command line in the board's code page already; a POSIX shell
// hands over what the terminal typed, mostly UTF-8.
TEST(GetParamTest, BoardTextValuesComeInTheBoardsCodePage) {
  const bool utf8 = platform::ArgumentTextMayBeUtf8();
  const std::string typed = "/FROM=\xC3\x89lodie /SUBJECT=Caf\xC3\xA9 /FILE=\xC3\xA9t\xC3\xA9.txt";
  EXPECT_EQ(GetBoardTextParam(typed, "/FROM"), utf8 ? "\xC9lodie" : "\xC3\x89lodie");
  EXPECT_EQ(GetBoardTextParam(typed, "/SUBJECT"), utf8 ? "Caf\xE9" : "Caf\xC3\xA9");
  // Quotes go before the value is turned; a value already in the code page stays as typed.
  EXPECT_EQ(GetBoardTextParam("/SUBJECT=\"Caf\xC3\xA9\" x", "/SUBJECT"),
            utf8 ? "Caf\xE9" : "Caf\xC3\xA9");
  EXPECT_EQ(GetBoardTextParam("/FROM=\xC9lodie", "/FROM"), "\xC9lodie");
  EXPECT_EQ(GetParam(typed, "/FILE"), "\xC3\xA9t\xC3\xA9.txt");
  // A file name is turned only when the code page has all of it: a Linux name it cannot spell is
  // looked for as typed.
  EXPECT_EQ(GetBoardNameParam(typed, "/FILE"), utf8 ? "\xE9t\xE9.txt" : "\xC3\xA9t\xC3\xA9.txt");
  EXPECT_EQ(GetBoardNameParam("/FILE=/home/\xE4\xB8\xAD/\xC3\xA9.txt", "/FILE"),
            "/home/\xE4\xB8\xAD/\xC3\xA9.txt");
}

}  // namespace
}  // namespace tovak
