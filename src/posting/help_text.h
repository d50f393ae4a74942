// The option help, which both /? and a run without /FILE or /DB close with.
#ifndef TOVAK_POSTING_HELP_TEXT_H_
#define TOVAK_POSTING_HELP_TEXT_H_

#include <string>

namespace tovak {

// The seven option help lines joined by CR LF, without a final line end.
std::string HelpText();

}  // namespace tovak

#endif  // TOVAK_POSTING_HELP_TEXT_H_
