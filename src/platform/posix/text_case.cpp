// Letter case in the Windows Western code page (1252), the character set of the board's files
// (the pairs are in case_table.h).
#include "platform/text_case.h"

#include "platform/posix/case_table.h"

namespace tovak::platform {

std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(kCase.upper[static_cast<uint8_t>(c)]);
  return text;
}

std::string LowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(kCase.lower[static_cast<uint8_t>(c)]);
  return text;
}

}  // namespace tovak::platform
