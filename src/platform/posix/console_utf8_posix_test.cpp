// The locale decides whether board text reaches standard error and tovak-dump's text output in
// UTF-8: LC_ALL, then LC_CTYPE, then LANG, the first that is set and not empty.
#include <gtest/gtest.h>

#include "console/console.h"
#include "platform/console_io.h"
#include "tests/scoped_env.h"

namespace tovak {
namespace {

TEST(ConsoleUtf8Test, TheLocaleDecidesAndUtf8IsNotConvertedAgain) {
  const struct {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  } cases[] = {
      {"C.UTF-8", nullptr, nullptr, true},
      {"", "", "en_US.utf8", true},
      {nullptr, "de_DE.UTF-8", "C", true},
      {"C", "C.UTF-8", "C.UTF-8", false},  // LC_ALL rules over the others
      {nullptr, nullptr, "de_DE.ISO-8859-1", false},
      {nullptr, nullptr, nullptr, false},
  };
  for (const auto& c : cases) {
    ScopedEnv all("LC_ALL", c.lc_all);
    ScopedEnv ctype("LC_CTYPE", c.lc_ctype);
    ScopedEnv lang("LANG", c.lang);
    SCOPED_TRACE(std::string(c.lc_all ? c.lc_all : "-") + " " + (c.lang ? c.lang : "-"));
    EXPECT_EQ(platform::OutputTakesUtf8(), c.utf8);
    // Board text in the code page; a name from the disk in UTF-8 already; ASCII.
    EXPECT_EQ(InOutputCode("no database \"CAF\xC9\""),
              c.utf8 ? "no database \"CAF\xC3\x89\"" : "no database \"CAF\xC9\"");
    EXPECT_EQ(InOutputCode("/srv/caf\xC3\xA9/NEWS.TXT"), "/srv/caf\xC3\xA9/NEWS.TXT");
    EXPECT_EQ(InOutputCode("plain"), "plain");
  }
}

}  // namespace
}  // namespace tovak
