// The warnings of a run: mistakes on the command line the run goes past, and text that will come
// out on the board other than its writer meant. The post goes on unchanged; only the native
// program shows them (ConsoleWarn).
#ifndef TOVAK_POSTING_RUN_WARNINGS_H_
#define TOVAK_POSTING_RUN_WARNINGS_H_

#include <string>
#include <string_view>
#include <vector>

namespace tovak {

// An option name the program does not know (/FORM=2), a value that swallowed what was meant as a
// Linux-style option (/DB=GENERAL --from=2), and an option given more than once.
std::vector<std::string> OptionWarnings(std::string_view argument_text);

// About the text of `file` as it will be stored (trailing line ends removed, cut to the longest
// message): empty, NUL bytes or mostly control bytes (no text at all), LF-only line ends, UTF-8.
// The advice for a text `from_stream` (a pipe) is one pipeline, since there is no file to convert.
std::vector<std::string> TextWarnings(std::string_view file, std::string_view text,
                                      bool from_stream = false);

// About the message: a body of `body_length` characters cut to `limit`, a subject longer than the
// `subject_width` characters its header field holds.
std::vector<std::string> MessageWarnings(size_t body_length, size_t limit, std::string_view subject,
                                         size_t subject_width);

}  // namespace tovak

#endif  // TOVAK_POSTING_RUN_WARNINGS_H_
