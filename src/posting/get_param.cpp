// Option lookup. The command line is parsed afresh on every call; nothing is kept between calls.
// The pieces are looked at in place, so a lookup allocates only for a name of the right length
// and for its result: the eight lookups of a run are a noticeable part of its cost otherwise.
#include "posting/get_param.h"

#include "common/windows_1252.h"
#include "platform/process.h"
#include "platform/text_case.h"

namespace tovak {
namespace {

std::string_view TrimSpaces(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string GetParam(std::string_view argument_text, std::string_view name) {
  // Options are the pieces between occurrences of " /". The text counts as if a space stood before
  // it, so an option at its very start is a piece too.
  const std::string_view all = TrimSpaces(argument_text);
  std::string_view wanted_view = TrimSpaces(name);
  if (!wanted_view.empty() && wanted_view[0] == '/') wanted_view.remove_prefix(1);
  const std::string wanted = platform::UpperCase(std::string(wanted_view));

  std::string result;
  for (size_t start = all.starts_with('/') ? 1 : 0; start != std::string_view::npos;) {
    const size_t end = all.find(" /", start);
    const std::string_view piece = TrimSpaces(all.substr(start, end - start));
    start = end == std::string_view::npos ? end : end + 2;
    if (piece.empty()) continue;

    const size_t equals = piece.find('=');
    const size_t space = piece.find(' ');
    std::string_view piece_name;
    std::string_view value;
    if (equals != std::string_view::npos && (space == std::string_view::npos || equals < space)) {
      piece_name = piece.substr(0, equals);
      value = piece.substr(equals + 1);
    } else {
      // Without "=" before the first space only the first word counts; the rest is ignored.
      piece_name = piece.substr(0, space);
    }
    if (piece_name.size() != wanted.size() ||
        platform::UpperCase(std::string(piece_name)) != wanted) {
      continue;
    }
    value = TrimSpaces(value);
    result = value.empty() ? "1" : std::string(value);
    break;
  }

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
  return platform::ArgumentTextMayBeUtf8() ? Windows1252FromUtf8(value) : value;
}

std::vector<OptionPiece> OptionPieces(std::string_view argument_text) {
  std::vector<OptionPiece> pieces;
  const std::string_view all = TrimSpaces(argument_text);
  for (size_t start = all.starts_with('/') ? 1 : 0; start != std::string_view::npos;) {
    const size_t end = all.find(" /", start);
    const std::string_view piece = TrimSpaces(all.substr(start, end - start));
    start = end == std::string_view::npos ? end : end + 2;
    if (piece.empty()) continue;
    const size_t equals = piece.find('=');
    const size_t space = piece.find(' ');
    if (equals != std::string_view::npos && (space == std::string_view::npos || equals < space)) {
      pieces.push_back(
          {std::string(piece.substr(0, equals)), std::string(piece.substr(equals + 1))});
    } else {
      pieces.push_back({std::string(piece.substr(0, space)), ""});
    }
  }
  return pieces;
}

}  // namespace tovak
