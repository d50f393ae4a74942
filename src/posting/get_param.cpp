// Option lookup. The command line is parsed afresh on every call; nothing is kept between calls.
// The pieces are looked at in place, so a lookup allocates only for a name of the right length
// and for its result: the eight lookups of a run are a noticeable part of its cost otherwise.
#include "posting/get_param.h"

#include <utility>

#include "platform/process.h"
#include "platform/text_case.h"
#include "platform/windows_1252.h"

namespace tovak {
namespace {

std::string_view TrimSpaces(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The program's option names. A launcher that starts the program from a list of arguments (wine
// from a shell, .NET, Python) puts quotes around each argument that holds a space, so such an
// option follows a space and a quote instead of a space.
constexpr std::string_view kOptionNames[] = {"?",  "VER",  "VERSION", "FILE",
                                             "DB", "FROM", "SUBJECT", "ALTHANDLE"};

bool EqualAsciiIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Whether `text` starts with a double quote, "/", one of the program's option names and "=".
bool StartsQuotedOption(std::string_view text) {
  if (!text.starts_with("\"/")) return false;
  const size_t equals = text.find('=');
  if (equals == std::string_view::npos) return false;
  const std::string_view name = text.substr(2, equals - 2);
  for (const std::string_view option : kOptionNames) {
    if (EqualAsciiIgnoringCase(name, option)) return true;
  }
  return false;
}

// The space that ends the piece starting at `from`: one followed by "/", or by a quoted option
// (`*quoted` then set). npos when the piece runs to the end.
size_t PieceEnd(std::string_view all, size_t from, bool* quoted) {
  for (size_t space = all.find(' ', from); space != std::string_view::npos;
       space = all.find(' ', space + 1)) {
    const std::string_view after = all.substr(space + 1);
    *quoted = !after.starts_with('/') && StartsQuotedOption(after);
    if (after.starts_with('/') || *quoted) return space;
  }
  return std::string_view::npos;
}

// Hands each option piece to `visit(name, value, quoted, has_equals)` in order, until it answers
// true. Options are the pieces between occurrences of " /" (or of a space and a quoted option); the
// text counts as if a space stood before it, so an option at its very start is a piece too. Without
// "=" before the first space only the first word is the name and the value is empty.
template <typename Visit>
void ForEachPiece(std::string_view argument_text, Visit visit) {
  const std::string_view all = TrimSpaces(argument_text);
  bool quoted = StartsQuotedOption(all);  // whether the piece began with a quote
  for (size_t start = quoted ? 2 : all.starts_with('/') ? 1 : 0; start != std::string_view::npos;) {
    bool next_quoted = false;
    const size_t end = PieceEnd(all, start, &next_quoted);
    const std::string_view piece = TrimSpaces(all.substr(start, end - start));
    const bool piece_quoted = std::exchange(quoted, next_quoted);
    start = end == std::string_view::npos ? end : end + (next_quoted ? 3 : 2);
    if (piece.empty()) continue;
    const size_t equals = piece.find('=');
    const size_t space = piece.find(' ');
    const bool has_value =
        equals != std::string_view::npos && (space == std::string_view::npos || equals < space);
    if (has_value ? visit(piece.substr(0, equals), piece.substr(equals + 1), piece_quoted, true)
                  : visit(piece.substr(0, space), std::string_view(), piece_quoted, false)) {
      return;
    }
  }
}

}  // namespace

std::string GetParam(std::string_view argument_text, std::string_view name) {
  std::string_view wanted_view = TrimSpaces(name);
  if (!wanted_view.empty() && wanted_view[0] == '/') wanted_view.remove_prefix(1);
  const std::string wanted = platform::UpperCase(std::string(wanted_view));

  std::string result;
  const auto take = [&](std::string_view piece_name, std::string_view value, bool quoted, bool) {
    if (piece_name.size() != wanted.size() ||
        platform::UpperCase(std::string(piece_name)) != wanted) {
      return false;
    }
    value = TrimSpaces(value);
    // The quote that closes a quoted option is no part of its value.
    if (quoted && value.ends_with('"')) value = TrimSpaces(value.substr(0, value.size() - 1));
    result = value.empty() ? "1" : std::string(value);
    return true;
  };
  ForEachPiece(argument_text, take);

  // Quotes let a value hold leading spaces, not " /": only an opening quote and what follows the
  // next quote are dropped.
  if (!result.empty() && result[0] == '"') {
    result.erase(0, 1);
    const size_t quote = result.find('"');
    if (quote != std::string::npos) result.resize(quote);
  }
  return result;
}

std::string GetBoardTextParam(std::string_view argument_text, std::string_view name) {
  std::string value = GetParam(argument_text, name);
  return platform::ArgumentTextMayBeUtf8() ? platform::Windows1252FromUtf8(value) : value;
}

std::string GetBoardNameParam(std::string_view argument_text, std::string_view name) {
  std::string value = GetParam(argument_text, name);
  std::string board_text;
  if (platform::ArgumentTextMayBeUtf8() &&
      platform::Windows1252FromUtf8Exactly(value, &board_text)) {
    return board_text;
  }
  return value;
}

std::vector<OptionPiece> OptionPieces(std::string_view argument_text) {
  std::vector<OptionPiece> pieces;
  const std::string_view all = TrimSpaces(argument_text);
  const bool first_has_slash = all.starts_with('/') || StartsQuotedOption(all);
  ForEachPiece(argument_text,
               [&](std::string_view name, std::string_view value, bool quoted, bool has_equals) {
                 if (quoted && value.ends_with('"')) value.remove_suffix(1);
                 pieces.push_back({std::string(name), std::string(value), has_equals,
                                   !pieces.empty() || first_has_slash});
                 return false;
               });
  return pieces;
}

}  // namespace tovak
