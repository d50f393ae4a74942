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
// An option starts after a space and "/", or after a space and a double quote when "/", one of the
// program's option names and "=" follow (as launchers quote an argument that holds a space); the
// value of such an option loses a double quote at its end.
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
  bool has_equals = false;  // "=" was typed after the name, with or without a value
  bool slash = true;        // a slash (or a quoted slash) came before it: only the first piece
                            // of the text can lack one
};

// Every option of `argument_text`, in order, split as GetParam splits them; the warnings about
// unknown and repeated options read it.
std::vector<OptionPiece> OptionPieces(std::string_view argument_text);

// GetParam's value as a board name of a file (/FILE): turned into the board's code page as
// GetBoardTextParam does, but only when the code page has every character of it; otherwise kept
// byte for byte, so a name on a Linux disk that the board could not spell is still found as typed.
std::string GetBoardNameParam(std::string_view argument_text, std::string_view name);

}  // namespace tovak

#endif  // TOVAK_POSTING_GET_PARAM_H_
