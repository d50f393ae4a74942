// Warnings: each a sentence that says what will happen and what to do about it.
#include "posting/run_warnings.h"

#include <array>
#include <cctype>
#include <map>
#include <utility>

#include "platform/windows_1252.h"
#include "posting/get_param.h"

namespace tovak {
namespace {

constexpr std::array<std::string_view, 8> kOptionNames = {"?",  "VER",     "VERSION", "FILE",
                                                          "DB", "SUBJECT", "FROM",    "ALTHANDLE"};

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

bool Known(const std::string& upper_name) {
  for (std::string_view name : kOptionNames) {
    if (upper_name == name) return true;
  }
  return false;
}

std::string AsTyped(const OptionPiece& piece) {
  return "/" + piece.name + (piece.value.empty() && !piece.has_equals ? "" : "=" + piece.value);
}

// What an option given as "/NAME=" with nothing after it becomes: the board reads an option
// without a value as "1" (a shell variable that was empty: "/SUBJECT=$S").
std::string EmptyValueWarning(const std::string& upper_name) {
  static constexpr std::pair<std::string_view, std::string_view> kBecomes[] = {
      {"FILE", "the file to post is named \"1\""},
      {"DB", "the database is \"1\""},
      {"SUBJECT", "the subject is \"1\""},
      {"FROM", "the poster is user 1"},
      {"ALTHANDLE", "the poster's name is shown as \"1\""},
  };
  for (const auto& [name, becomes] : kBecomes) {
    if (upper_name == name) return "/" + upper_name + "= is empty: " + std::string(becomes);
  }
  return "";
}

// What a valued option given without "=" becomes: the board reads it as "1", as an empty one.
std::string NoEqualsWarning(const std::string& upper_name) {
  const std::string empty = EmptyValueWarning(upper_name);
  if (empty.empty()) return "";
  return "/" + upper_name + " is given without \"=\"" + empty.substr(empty.find(": ")) +
         "; did you mean /" + upper_name + "=...?";
}

// Whether `a` becomes `b` by changing one letter or by swapping two letters side by side.
bool OneSlipApart(std::string_view a, std::string_view b) {
  if (a.size() != b.size() || a == b) return false;
  size_t first = 0;
  while (a[first] == b[first]) ++first;
  if (a.substr(first + 1) == b.substr(first + 1)) return true;
  return first + 1 < a.size() && a[first] == b[first + 1] && a[first + 1] == b[first] &&
         a.substr(first + 2) == b.substr(first + 2);
}

// The known option an unknown name is one slip away from; empty for none.
std::string_view NearestOption(const std::string& upper_name) {
  for (std::string_view name : kOptionNames) {
    if (name.size() > 1 && OneSlipApart(upper_name, name)) return name;
  }
  return "";
}

// " NAME=" inside a value, NAME one of the program's valued options: an option whose slash was
// left out, which the value before it took in. Its name, or empty for none.
std::string SlashlessOption(std::string_view value, std::string* as_typed) {
  for (size_t at = value.find(' '); at != std::string_view::npos; at = value.find(' ', at + 1)) {
    const size_t equals = value.find('=', at + 1);
    if (equals == std::string_view::npos) return "";
    const std::string name = Upper(value.substr(at + 1, equals - at - 1));
    if (!EmptyValueWarning(name).empty()) {
      *as_typed = std::string(value.substr(at + 1, equals - at));
      return name;
    }
  }
  return "";
}

// " --name=" or " -x=" inside a value: an option written as Linux tools write them, which the
// value before it took in. Its name, or empty for none.
std::string SwallowedOption(std::string_view value, std::string* as_typed) {
  for (size_t at = value.find(" -"); at != std::string_view::npos; at = value.find(" -", at + 1)) {
    size_t i = at + 2;
    if (i < value.size() && value[i] == '-') ++i;
    const size_t name_start = i;
    while (i < value.size() && std::isalpha(static_cast<unsigned char>(value[i]))) ++i;
    if (i > name_start && i < value.size() && value[i] == '=') {
      *as_typed = std::string(value.substr(at + 1, i - at));
      return Upper(value.substr(name_start, i - name_start));
    }
  }
  return "";
}

}  // namespace

std::vector<std::string> OptionWarnings(std::string_view argument_text) {
  std::vector<std::string> warnings;
  std::map<std::string, std::string> first_given;  // by upper-case name
  for (const OptionPiece& piece : OptionPieces(argument_text)) {
    const std::string name = Upper(piece.name);
    if (!Known(name)) {
      const std::string_view meant = NearestOption(name);
      warnings.push_back(
          "unknown option " + AsTyped(piece) + " is ignored" +
          (meant.empty() ? "; the options are /FILE, /DB, /SUBJECT, /FROM, /ALTHANDLE, /VER and /?"
                         : ": did you mean /" + std::string(meant) + "=?"));
      continue;
    }
    if (!piece.slash) {
      const std::string typed = AsTyped(piece);
      warnings.push_back(typed.substr(1) + " has no slash before it; it is taken as " + typed +
                         ", but options begin with a slash, as in /" + name + "=");
    }
    const auto [first, is_first] = first_given.emplace(name, AsTyped(piece));
    if (!is_first) {
      warnings.push_back("/" + name + " is given more than once: the first, " + first->second +
                         ", counts, and " + AsTyped(piece) + " is ignored");
      continue;
    }
    if (piece.has_equals && piece.value.find_first_not_of(' ') == std::string::npos) {
      const std::string empty = EmptyValueWarning(name);
      if (!empty.empty()) warnings.push_back(empty);
    }
    if (!piece.has_equals) {
      const std::string no_equals = NoEqualsWarning(name);
      if (!no_equals.empty()) warnings.push_back(no_equals);
    }
    std::string as_typed;
    std::string swallowed = SwallowedOption(piece.value, &as_typed);
    if (swallowed.empty()) swallowed = SlashlessOption(piece.value, &as_typed);
    if (!swallowed.empty()) {
      warnings.push_back("the value of /" + name + " is \"" + piece.value + "\", with \"" +
                         as_typed + "\" in it: options begin with a slash, as in /" + swallowed +
                         "=");
    }
  }
  return warnings;
}

std::vector<std::string> TextWarnings(std::string_view file, std::string_view text,
                                      bool from_stream) {
  const std::string name(file);
  std::vector<std::string> warnings;
  if (text.empty()) {
    warnings.push_back(name + " is empty: the message holds only the signature");
    return warnings;
  }
  // A program or an image posts as the board's rule says, but no one meant to post it.
  size_t nuls = 0;
  size_t controls = 0;  // bytes below 32 other than tab, line ends and form feed
  // Counted without a branch, so that the compiler takes many bytes a step: the text is read
  // whole here, at every post.
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    nuls += static_cast<size_t>(b == 0);
    controls +=
        static_cast<size_t>((b < 32) & (b != '\t') & (b != '\n') & (b != '\r') & (b != '\f'));
  }
  if (nuls > 0) {
    warnings.push_back(name + " holds " + std::to_string(nuls) + " NUL byte" +
                       (nuls == 1 ? "" : "s") + "; is it a text file?");
    return warnings;
  }
  if (controls * 2 > text.size()) {
    warnings.push_back(name + " is mostly control bytes; is it a text file?");
    return warnings;
  }
  bool lf_only = false;
  for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
    if (at == 0 || text[at - 1] != '\r') {
      lf_only = true;
      break;
    }
  }
  const bool utf8 = platform::IsUtf8BeyondAscii(text);
  // A stream cannot be converted in place: one pipeline converts whatever needs it. Worded only
  // for a warning.
  const auto pipeline = [utf8, lf_only] {
    return std::string("convert it in the pipe: ... | ") +
           (utf8 ? "iconv -f UTF-8 -t CP1252//TRANSLIT | " : "") +
           (lf_only ? "sed 's/$/\\r/' | " : "") + "tovak /FILE=- ...";
  };
  if (lf_only) {
    warnings.push_back(name + " has LF-only line ends, which the board shows run together; " +
                       (from_stream ? pipeline() : "convert it first: unix2dos " + name));
  }
  if (utf8) {
    warnings.push_back(name +
                       " is in UTF-8, which the board shows in its own code page (\"\xC3\xA9\" "
                       "as \"\xC3\x83\xC2\xA9\"); " +
                       (from_stream ? pipeline()
                                    : "convert it first: iconv -f UTF-8 -t CP1252//TRANSLIT " +
                                          name + " > " + name + ".1252, and post that"));
  }
  return warnings;
}

std::vector<std::string> MessageWarnings(size_t body_length, size_t limit, std::string_view subject,
                                         size_t subject_width) {
  std::vector<std::string> warnings;
  if (body_length > limit) {
    warnings.push_back("the message is longer than " + std::to_string(limit) +
                       " characters and is cut there: the end of the text, the signature and the "
                       "tagline are lost");
  }
  if (subject.size() > subject_width) {
    warnings.push_back("the subject has " + std::to_string(subject.size()) +
                       " characters; only its first " + std::to_string(subject_width) +
                       " are stored");
  }
  return warnings;
}

}  // namespace tovak
