#include "posting/run_warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovak {
namespace {

TEST(RunWarningsTest, OptionWarnings) {
  const struct {
    const char* arguments;
    std::vector<std::string> warnings;
  } cases[] = {
      {"/FILE=NEWS.TXT /DB=GENERAL /FROM=2 /SUBJECT=a - b /ALTHANDLE=x", {}},
      {"/file=NEWS.TXT /db=GENERAL", {}},
      // One letter changed or two swapped: the option it may mean.
      {"/FILE=NEWS.TXT /DB=GENERAL /FORM=Night Owl",
       {"unknown option /FORM=Night Owl is ignored: did you mean /FROM=?"}},
      {"/FILE=NEWS.TXT /DB=GENERAL /SUBJEKT=Hi /FIEL=X /D=G",
       {"unknown option /SUBJEKT=Hi is ignored: did you mean /SUBJECT=?",
        "unknown option /FIEL=X is ignored: did you mean /FILE=?",
        "unknown option /D=G is ignored; the options are /FILE, /DB, /SUBJECT, /FROM, "
        "/ALTHANDLE, /VER and /?"}},
      // An empty value, as an empty shell variable leaves it, is read as "1"; a bare option and
      // an empty quoted value are meant.
      {"/FILE=NEWS.TXT /DB=GENERAL /SUBJECT= /ALTHANDLE= /FROM=",
       {"/SUBJECT= is empty: the subject is \"1\"",
        "/ALTHANDLE= is empty: the poster's name is shown as \"1\"",
        "/FROM= is empty: the poster is user 1"}},
      {"/FILE= /DB=",
       {"/FILE= is empty: the file to post is named \"1\"",
        "/DB= is empty: the database is \"1\""}},
      {"/FILE=NEWS.TXT /DB=GENERAL /SUBJECT=\"\"", {}},
      // A valued option without "=" is read as "1", as an empty one.
      {"/FILE=NEWS.TXT /DB=GENERAL /ALTHANDLE /SUBJECT",
       {"/ALTHANDLE is given without \"=\": the poster's name is shown as \"1\"; did you mean "
        "/ALTHANDLE=...?",
        "/SUBJECT is given without \"=\": the subject is \"1\"; did you mean /SUBJECT=...?"}},
      // An option without its slash: taken at the very start, swallowed by a value later.
      {"FILE=NEWS.TXT /DB=GENERAL",
       {"FILE=NEWS.TXT has no slash before it; it is taken as /FILE=NEWS.TXT, but options begin "
        "with a slash, as in /FILE="}},
      {"/FILE=NEWS.TXT /DB=GENERAL SUBJECT=Hi",
       {"the value of /DB is \"GENERAL SUBJECT=Hi\", with \"SUBJECT=\" in it: options begin with "
        "a slash, as in /SUBJECT="}},
      {"/FILE=NEWS.TXT /DB=G /SUBJECT=Costs x=2 and y=3", {}},
      {"NEWS.TXT /DB=GENERAL",
       {"unknown option /NEWS.TXT is ignored; the options are /FILE, /DB, /SUBJECT, /FROM, "
        "/ALTHANDLE, /VER and /?"}},
      {"/FILE=NEWS.TXT /DB=GENERAL /FROM=2 /from=3",
       {"/FROM is given more than once: the first, /FROM=2, counts, and /from=3 is ignored"}},
      {"/FILE=NEWS.TXT /DB=GENERAL --from=2",
       {"the value of /DB is \"GENERAL --from=2\", with \"--from=\" in it: options begin with a "
        "slash, as in /FROM="}},
      {"/FILE=NEWS.TXT /SUBJECT=Up -x=1 /DB=G",
       {"the value of /SUBJECT is \"Up -x=1\", with \"-x=\" in it: options begin with a slash, as "
        "in /X="}},
      // Dashes that are text, not options.
      {"/FILE=NEWS.TXT /DB=G /SUBJECT=News -- all of it /ALTHANDLE=Mr -Fox", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(OptionWarnings(c.arguments), c.warnings) << c.arguments;
}

TEST(RunWarningsTest, TextAndMessageWarnings) {
  const struct {
    std::string text;
    std::vector<std::string> starts;  // how each warning begins
  } cases[] = {
      {"Plain\r\ntext", {}},
      {"", {"N.TXT is empty"}},
      {"One\nTwo", {"N.TXT has LF-only line ends"}},
      {"One\r\nTwo\n", {"N.TXT has LF-only line ends"}},
      {"Caf\xC3\xA9 \xE2\x82\xAC", {"N.TXT is in UTF-8"}},
      {"Caf\xC3\xA9 \xC3", {"N.TXT is in UTF-8"}},  // its last character cut at the limit
      {"Caf\xC3", {}},
      {"Caf\xE9 in the board's code page", {}},
      {"Caf\xC3\xA9\n", {"N.TXT has LF-only line ends", "N.TXT is in UTF-8"}},
      // No text at all: said once, whatever else it holds.
      {std::string("\x7F"
                   "ELF\x02\x01\0\0\0\nx\n",
                   12),
       {"N.TXT holds 3 NUL bytes; is it a text file?"}},
      {"\x01\x02\x03\x04text\x05\x06\x07", {"N.TXT is mostly control bytes; is it a text file?"}},
      {"Tab\tand\fform feed\r\n", {}},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> warnings = TextWarnings("N.TXT", c.text);
    ASSERT_EQ(warnings.size(), c.starts.size()) << c.text;
    for (size_t i = 0; i < warnings.size(); ++i) {
      EXPECT_TRUE(warnings[i].starts_with(c.starts[i])) << warnings[i];
    }
  }
  // A stream cannot be converted in place: the advice is one pipeline that converts what needs it.
  EXPECT_EQ(
      TextWarnings("-", "Caf\xC3\xA9\n", true),
      (std::vector<std::string>{
          "- has LF-only line ends, which the board shows run together; convert it in the "
          "pipe: ... | iconv -f UTF-8 -t CP1252//TRANSLIT | sed 's/$/\\r/' | tovak /FILE=- ...",
          "- is in UTF-8, which the board shows in its own code page (\"\xC3\xA9\" as "
          "\"\xC3\x83\xC2\xA9\"); convert it in the pipe: ... | iconv -f UTF-8 -t "
          "CP1252//TRANSLIT | sed 's/$/\\r/' | tovak /FILE=- ..."}));
  EXPECT_EQ(MessageWarnings(30000, 30000, std::string(64, 's'), 64).size(), 0u);
  EXPECT_EQ(MessageWarnings(30001, 30000, std::string(65, 's'), 64),
            (std::vector<std::string>{
                "the message is longer than 30000 characters and is cut there: the end of the "
                "text, the signature and the tagline are lost",
                "the subject has 65 characters; only its first 64 are stored"}));
}

}  // namespace
}  // namespace tovak
