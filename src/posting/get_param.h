// Option lookup on the command line: /NAME=value pieces separated by a space and a slash.
#ifndef TOVAK_POSTING_GET_PARAM_H_
#define TOVAK_POSTING_GET_PARAM_H_

#include <string>
#include <string_view>
#include <vector>

namespace tovak {

// The value of option `name` ("/FILE" and "FILE" ask for the same option) in `argument_text`:
// "" when absent, "1" when given without a value. Names match whole, without regard to case; the
// first occurrence wins; a value that begins with a double quote loses it and ends before the next.
std::string GetParam(std::string_view argument_text, std::string_view name);

// GetParam's value as board text: where the platform hands over the command line as typed in
// UTF-8, a value that is valid UTF-8 with a byte over 127 is turned into the board's code page
// ("?" for a character it lacks); any other value is kept byte for byte.
std::string GetBoardTextParam(std::string_view argument_text, std::string_view name);

// One option of the command line as GetParam splits it: the name as typed (without its slash) and
// the value as typed (empty when none was given).
struct OptionPiece {
  std::string name;
  std::string value;
};

// Every option of `argument_text`, in order, split as GetParam splits them; the warnings about
// unknown and repeated options read it.
std::vector<OptionPiece> OptionPieces(std::string_view argument_text);

}  // namespace tovak

#endif  // TOVAK_POSTING_GET_PARAM_H_
