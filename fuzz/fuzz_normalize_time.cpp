// NormalizeTime on arbitrary field texts: the 5 bytes of a MAIN.CFG time field, or longer texts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bbsdata/main_config.h"
#include "fuzz/fuzz_check.h"

namespace {

void Check(std::string_view text) {
  const std::string time = tovak::NormalizeTime(text);
  if (time.empty()) return;
  FUZZ_CHECK(time.size() == 5);
  FUZZ_CHECK(time[2] == ':');
  // Each part is a decimal text in range (at most its first two characters) or "00".
  for (size_t i : {0, 1, 3, 4}) {
    FUZZ_CHECK(std::string_view("0123456789.E").find(time[i]) != std::string_view::npos);
  }
  FUZZ_CHECK(tovak::NormalizeTime(text) == time);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Check(input);
  // As GetMainCfg passes it: exactly the five characters of the field.
  if (input.size() > 5) Check(input.substr(0, 5));
  return 0;
}
