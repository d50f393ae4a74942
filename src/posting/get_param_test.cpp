#include "posting/get_param.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tovak
