// Option lookup. The command line is parsed afresh on every call; nothing is kept between calls.
#include "posting/get_param.h"

#include <vector>

#include "common/strings.h"
#include "platform/process.h"
#include "platform/text_case.h"

namespace tovak {

std::string GetParam(std::string_view argument_text, std::string_view name) {
  // A leading space puts " /" before every option, the first one included.
  const std::string line = " " + Trim(argument_text);
  std::string wanted = platform::UpperCase(Trim(name));
  if (!wanted.empty() && wanted[0] == '/') wanted.erase(0, 1);

  std::vector<std::string> pieces;
  SplitToArray(" /", line, &pieces, 0, 0);

  std::string result;
  for (size_t i = 1; i < pieces.size(); ++i) {
    const std::string piece = Trim(pieces[i]);
    if (piece.empty()) continue;
    const size_t equals = piece.find('=');
    const size_t space = piece.find(' ');
    std::string piece_name;
    std::string value;
    if (equals != std::string::npos && (space == std::string::npos || equals < space)) {
      piece_name = piece.substr(0, equals);
      value = piece.substr(equals + 1);
    } else {
      // Without "=" before the first space only the first word counts; the rest is ignored.
      piece_name = piece.substr(0, space);
    }
    if (platform::UpperCase(piece_name) != wanted) continue;
    value = Trim(value);
    result = value.empty() ? "1" : value;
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

std::string GetParam(std::string_view name) { return GetParam(platform::ArgumentText(), name); }

}  // namespace tovak
