// The program's entry: banner, help and version, the posting run, and the one end path.
#ifndef TOVAK_POSTING_ENTRY_H_
#define TOVAK_POSTING_ENTRY_H_

#include <string>

namespace tovak {

// "Tovak v1.9.130628", the product line and a rule of 45 "=", each ended by CR LF.
std::string BannerText();
// One run of the program. Never returns: every outcome writes one closing line, discards typed-
// ahead input, restores the console and ends the process: with exit code 0 on Windows, with the
// outcome's status (posting/outcome.h) on the native program.
[[noreturn]] void Main();

}  // namespace tovak

#endif  // TOVAK_POSTING_ENTRY_H_
