// GetParam on arbitrary command lines. The input is "name\ncommand line": the option asked for,
// then the argument text as typed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/strings.h"
#include "fuzz/fuzz_check.h"
#include "posting/get_param.h"

namespace {

std::string FlipAsciiCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string_view name = input.substr(0, newline);
  const std::string_view line =
      newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

  const std::string value = tovak::GetParam(line, name);
  // A value is cut out of one piece between two " /", so it never holds a space and a slash.
  FUZZ_CHECK(value.find(" /") == std::string::npos);
  // Nor a space and a quoted option (as launchers quote an argument that holds a space).
  for (const char* option :
       {" \"/FILE=", " \"/DB=", " \"/SUBJECT=", " \"/FROM=", " \"/ALTHANDLE="}) {
    FUZZ_CHECK(value.find(option) == std::string::npos);
  }
  // A name matched without its value answers "1"; an unquoted value is trimmed.
  FUZZ_CHECK(value.empty() || value[0] != ' ' || line.find('"') != std::string_view::npos);
  // The parse keeps no state.
  FUZZ_CHECK(tovak::GetParam(line, name) == value);
  // "FILE" and "/FILE" ask for the same option, and the case of A to Z does not matter.
  const std::string trimmed = tovak::Trim(name);
  if (trimmed.empty() || trimmed[0] != '/') {
    FUZZ_CHECK(tovak::GetParam(line, "/" + trimmed) == value);
  }
  FUZZ_CHECK(tovak::GetParam(line, FlipAsciiCase(std::string(name))) == value);

  // A value without slashes or quotes, placed between two other options, comes back trimmed of
  // spaces, and the options around it keep theirs.
  std::string typed;
  for (char c : input) {
    if (c != '/' && c != '"') typed += c;
  }
  const std::string built = "/FILE=NEWS.TXT /Opt=" + typed + " /DB=GENERAL";
  const std::string expected = tovak::Trim(typed);
  FUZZ_CHECK(tovak::GetParam(built, "OPT") == (expected.empty() ? "1" : expected));
  FUZZ_CHECK(tovak::GetParam(built, "/file") == "NEWS.TXT");
  FUZZ_CHECK(tovak::GetParam(built, "DB") == "GENERAL");
  return 0;
}
