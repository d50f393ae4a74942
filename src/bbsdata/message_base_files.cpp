// Telling a message base's header file by its name, and finding its text file.
#include "bbsdata/message_base_files.h"

#include <cstring>

namespace tovak {
namespace {

constexpr size_t kExtensionLength = 4;
static_assert(sizeof kBaseHeaderExtension - 1 == kExtensionLength &&
              sizeof kBaseTextExtension - 1 == kExtensionLength);

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool IsBaseHeaderFile(const std::string& path) {
  if (path.size() < kExtensionLength) return false;
  const char* extension = path.c_str() + path.size() - kExtensionLength;
  for (size_t i = 0; i < kExtensionLength; ++i) {
    if (Upper(extension[i]) != kBaseHeaderExtension[i]) return false;
  }
  return true;
}

std::string BaseTextFileOf(const std::string& dat_path) {
  std::string text_path = dat_path.substr(0, dat_path.size() - kExtensionLength);
  std::string lower_header(kBaseHeaderExtension);
  for (char& c : lower_header) c = Lower(c);
  const bool lower = dat_path.ends_with(lower_header);
  for (const char c : std::string(kBaseTextExtension)) text_path += lower ? Lower(c) : c;
  return text_path;
}

}  // namespace tovak
