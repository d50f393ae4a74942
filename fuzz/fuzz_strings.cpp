// The string helpers on arbitrary texts. The first bytes choose the parameters (a limit, a minimum
// count, a width, the lengths of a delimiter or search text); the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/strings.h"
#include "fuzz/fuzz_check.h"

namespace {

using tovak::PadText;
using tovak::ReplaceText;
using tovak::SplitToArray;
using tovak::StripTrailingLineEnds;
using tovak::Trim;
using tovak::TrimRight;

// Takes one byte off the front of the input; 0 when it is used up.
uint8_t TakeByte(std::string_view* input) {
  if (input->empty()) return 0;
  const auto b = static_cast<uint8_t>(input->front());
  input->remove_prefix(1);
  return b;
}

std::string_view TakeText(std::string_view* input, size_t length) {
  const std::string_view taken = input->substr(0, length);
  input->remove_prefix(taken.size());
  return taken;
}

std::string Join(const std::vector<std::string>& parts, size_t first, size_t last,
                 std::string_view delimiter) {
  std::string joined;
  for (size_t i = first; i <= last; ++i) {
    if (i > first) joined += delimiter;
    joined += parts[i];
  }
  return joined;
}

// Leftmost, non-overlapping occurrences, as ReplaceText counts them.
size_t Occurrences(std::string_view text, std::string_view find) {
  size_t count = 0;
  for (size_t at = text.find(find); at != std::string_view::npos;
       at = text.find(find, at + find.size())) {
    ++count;
  }
  return count;
}

void CheckSplit(std::string_view delimiter, std::string_view text, int32_t limit,
                int32_t min_count) {
  std::vector<std::string> plain;
  FUZZ_CHECK(SplitToArray(delimiter, text, &plain, limit, 0));
  FUZZ_CHECK(plain.size() >= 2 && plain[0].empty());
  const size_t upper = plain.size() - 1;
  // Joining the pieces with the delimiter gives back the text.
  if (!text.empty()) {
    FUZZ_CHECK(Join(plain, 1, upper, delimiter) == text);
  } else {
    FUZZ_CHECK(upper == 1 && plain[1].empty());
  }
  if (limit >= 1) FUZZ_CHECK(upper <= static_cast<size_t>(limit));
  // Only the last allowed piece may hold the delimiter.
  if (!delimiter.empty()) {
    const size_t free_pieces =
        (limit >= 1 && upper == static_cast<size_t>(limit)) ? upper - 1 : upper;
    for (size_t i = 1; i <= free_pieces; ++i) {
      FUZZ_CHECK(plain[i].find(delimiter) == std::string::npos);
    }
  }

  // A minimum count only pads with empty elements.
  std::vector<std::string> padded;
  FUZZ_CHECK(SplitToArray(delimiter, text, &padded, limit, min_count));
  const size_t padded_upper = padded.size() - 1;
  FUZZ_CHECK(padded.size() >= 2);
  FUZZ_CHECK(static_cast<int64_t>(padded_upper) >= std::max<int64_t>(1, min_count));
  for (size_t i = 0; i < padded.size(); ++i) {
    FUZZ_CHECK(padded[i] == (i < plain.size() ? plain[i] : std::string()));
  }
  FUZZ_CHECK(static_cast<int64_t>(padded_upper) == std::max<int64_t>(upper, min_count));
}

void CheckStrip(std::string_view text) {
  const std::string stripped = StripTrailingLineEnds(text);
  FUZZ_CHECK(text.starts_with(stripped));
  FUZZ_CHECK(!stripped.ends_with(' ') && !stripped.ends_with("\r\n"));
  // What was removed is spaces and CR LF pairs only.
  std::string_view removed = text.substr(stripped.size());
  while (!removed.empty()) {
    if (removed.starts_with("\r\n")) {
      removed.remove_prefix(2);
    } else {
      FUZZ_CHECK(removed.front() == ' ');
      removed.remove_prefix(1);
    }
  }
  FUZZ_CHECK(StripTrailingLineEnds(stripped) == stripped);
}

void CheckPad(std::string_view text, int32_t width, std::string_view fill) {
  const std::string result = PadText(text, width, fill);
  if (width < 0) {
    FUZZ_CHECK(result.empty());
    return;
  }
  FUZZ_CHECK(result.size() == static_cast<size_t>(width));
  if (text.size() >= static_cast<size_t>(width)) {
    FUZZ_CHECK(text.starts_with(result));
    return;
  }
  FUZZ_CHECK(result.ends_with(text));
  const char fill_char = fill.empty() ? ' ' : fill.front();
  for (size_t i = 0; i < result.size() - text.size(); ++i) FUZZ_CHECK(result[i] == fill_char);
}

void CheckReplace(std::string_view text, std::string_view find, std::string_view replacement) {
  const std::string result = ReplaceText(text, find, replacement);
  if (find.empty() || find == replacement) {
    FUZZ_CHECK(result == text);
    return;
  }
  const size_t count = Occurrences(text, find);
  FUZZ_CHECK(result.size() + count * find.size() == text.size() + count * replacement.size());
  if (count == 0) FUZZ_CHECK(result == text);
  // With a marker byte the text does not hold, replacing back restores the text.
  for (int b = 0; b < 256; ++b) {
    const std::string marker(1, static_cast<char>(b));
    if (text.find(marker) != std::string_view::npos || find == marker) continue;
    const std::string marked = ReplaceText(text, find, marker);
    FUZZ_CHECK(ReplaceText(marked, marker, find) == text);
    break;
  }
}

void CheckTrim(std::string_view text) {
  const std::string trimmed = Trim(text);
  FUZZ_CHECK(!trimmed.starts_with(' ') && !trimmed.ends_with(' '));
  FUZZ_CHECK(text.find(trimmed) != std::string_view::npos);
  FUZZ_CHECK(Trim(trimmed) == trimmed);
  const std::string right = TrimRight(text);
  FUZZ_CHECK(text.starts_with(right) && !right.ends_with(' '));
  FUZZ_CHECK(right.ends_with(trimmed));
  FUZZ_CHECK(text.substr(right.size()).find_first_not_of(' ') == std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The callers pass small limits and counts; keep them small so an array stays small.
  const int32_t limit = static_cast<int32_t>(TakeByte(&input) % 12) - 2;      // -2 .. 9
  const int32_t min_count = static_cast<int32_t>(TakeByte(&input) % 12) - 2;  // -2 .. 9
  const int32_t width = static_cast<int32_t>(TakeByte(&input)) - 16;          // -16 .. 239
  const std::string_view delimiter = TakeText(&input, TakeByte(&input) % 4);
  const std::string_view replacement = TakeText(&input, TakeByte(&input) % 6);
  const std::string_view text = input;

  CheckSplit(delimiter, text, limit, min_count);
  CheckSplit(":", text, 2, 2);
  CheckSplit("\r\n", text, 0, 0);
  CheckSplit("=", text, 2, 2);
  CheckStrip(text);
  CheckPad(text, width, delimiter);
  CheckPad(text, 2, "0");
  CheckReplace(text, delimiter, replacement);
  CheckReplace(text, "$date", "06/28/2013");
  CheckTrim(text);
  return 0;
}
