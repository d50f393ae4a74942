// How the argument text is cut from the raw Windows command line, apart so tests can feed it.
#ifndef TOVAK_PLATFORM_WIN32_COMMAND_LINE_H_
#define TOVAK_PLATFORM_WIN32_COMMAND_LINE_H_

#include <string>

namespace tovak::platform {

// The text after the program's own name: a name in quotes ends at the closing quote, a bare name
// at the first space or tab; the blanks that separate it from the arguments are skipped. The rest
// is kept as typed, quotes and trailing blanks included.
std::string TextAfterProgramName(const char* command_line);

}  // namespace tovak::platform

#endif  // TOVAK_PLATFORM_WIN32_COMMAND_LINE_H_
