// Letter case on Windows: the system code page's own conversion, as the board itself uses.
#include "platform/text_case.h"

#include <windows.h>

namespace tovak::platform {

std::string UpperCase(std::string text) {
  if (!text.empty()) CharUpperBuffA(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

std::string LowerCase(std::string text) {
  if (!text.empty()) CharLowerBuffA(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

}  // namespace tovak::platform
