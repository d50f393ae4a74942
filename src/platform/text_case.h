// Letter case in the board's single-byte character set. The board's files use the Windows Western
// code page, so case pairs cover its accented letters too, not only A to Z.
#ifndef TOVAK_PLATFORM_TEXT_CASE_H_
#define TOVAK_PLATFORM_TEXT_CASE_H_

#include <string>

namespace tovak::platform {

std::string UpperCase(std::string text);
std::string LowerCase(std::string text);

}  // namespace tovak::platform

#endif  // TOVAK_PLATFORM_TEXT_CASE_H_
