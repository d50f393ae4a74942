// Cutting the argument text from raw command lines as Windows hands them over.
#include "platform/win32/command_line.h"

#include <gtest/gtest.h>

namespace tovak::platform {
namespace {

// Each case feeds one raw command line and expects exactly the text after the program's name.
TEST(CommandLineTest, TextAfterProgramNameKeepsTheArgumentsAsTyped) {
  struct Case {
    const char* command_line;
    const char* text;
  };
  // A quoted name with no closing quote takes the whole line, so nothing follows it. An argument
  // may touch the closing quote with no blank between. Quotes and blanks inside or after the
  // arguments are kept.
  const Case cases[] = {
      {"Tovak.exe", ""},
      {"Tovak.exe   ", ""},
      {"Tovak /FILE=a.txt /DB=GENERAL", "/FILE=a.txt /DB=GENERAL"},
      {"Tovak\t \t/FILE=a.txt", "/FILE=a.txt"},
      {"C:\\BBS\\Tovak.exe /SUBJECT=\"Hello  there\" ", "/SUBJECT=\"Hello  there\" "},
      {"\"C:\\Program Files\\BBS\\Tovak.exe\" /FILE=x", "/FILE=x"},
      {"\"C:\\BBS\\Tovak.exe\"/FILE=x", "/FILE=x"},
      {"\"Tovak.exe\"", ""},
      {"\"unterminated name /FILE=x", ""},
      {"Tovak \"/FILE=a b.txt\"", "\"/FILE=a b.txt\""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextAfterProgramName(c.command_line), c.text) << c.command_line;
  }
  // A null command line gives empty text, as an empty one does.
  EXPECT_EQ(TextAfterProgramName(nullptr), "");
}

}  // namespace
}  // namespace tovak::platform
