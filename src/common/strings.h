// Small text operations: trimming spaces, 1-based splitting, trailing line ends, padding and
// replacing. Texts are byte strings, one char per character. The number readers are in numbers.h.
#ifndef TOVAK_COMMON_STRINGS_H_
#define TOVAK_COMMON_STRINGS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovak {

// Removes spaces (only spaces, never tabs or NULs) at both ends.
std::string Trim(std::string_view text);
std::string TrimRight(std::string_view text);

// Splits `text` at every `delimiter` into `*parts`: element 0 empty, pieces from index 1. With
// `limit` >= 1 at most `limit` pieces are made, the last holding the rest. The upper bound is
// `min_count` when fewer pieces were made, else the piece count, and never below 1.
bool SplitToArray(std::string_view delimiter, std::string_view text,
                  std::vector<std::string>* parts, int32_t limit, int32_t min_count);

// The length a text of `length` bytes keeps once its trailing spaces and trailing CR LF pairs are
// removed, repeatedly; a lone trailing CR or LF stays. `byte_at(i)` gives byte i; only the
// trailing run and the byte before it are asked for, from the end backwards.
template <typename ByteAt>
int64_t StrippedLength(int64_t length, ByteAt byte_at) {
  int64_t end = length;
  for (;;) {
    while (end > 0 && byte_at(end - 1) == ' ') --end;
    if (end < 2 || byte_at(end - 1) != '\n' || byte_at(end - 2) != '\r') return end;
    end -= 2;
  }
}

// The text with its trailing spaces and CR LF pairs removed, as StrippedLength counts them.
std::string StripTrailingLineEnds(std::string_view text);

// Cuts `text` to `width` characters, or pads it on the left with the first character of `fill`
// (a space when `fill` is empty).
std::string PadText(std::string_view text, int32_t width, std::string_view fill);

// Replaces every occurrence of `find`, left to right, without overlap and without rescanning.
std::string ReplaceText(std::string_view text, std::string_view find, std::string_view replacement);

}  // namespace tovak

#endif  // TOVAK_COMMON_STRINGS_H_
