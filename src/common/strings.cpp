// Trimming, 1-based splitting, trailing line ends, padding and replacing of byte texts.
#include "common/strings.h"

#include <algorithm>
#include <exception>

namespace tovak {

// find_first_not_of gives npos only when the text is empty or all spaces; otherwise a last
// non-space exists too. Example "  a b  ": first 2, last 4, substr(2, 3) gives "a b".
std::string Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string();
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// Using last + 1 as the length keeps any leading spaces: "  a  " gives "  a".
std::string TrimRight(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  if (last == std::string_view::npos) return std::string();
  return std::string(text.substr(0, last + 1));
}

bool SplitToArray(std::string_view delimiter, std::string_view text,
                  std::vector<std::string>* parts, int32_t limit, int32_t min_count) {
  try {
    std::vector<std::string> pieces;
    if (!text.empty()) {
      size_t start = 0;
      while (true) {
        // The last allowed piece takes the rest of the text, delimiters and all. An empty
        // delimiter never matches, so the whole text is one piece.
        const bool last_allowed = limit >= 1 && pieces.size() + 1 >= static_cast<size_t>(limit);
        // With limit 2 and "a=b=c": the first pass finds "=" at 1 and makes "a"; on the second,
        // pieces.size() + 1 is 2, so the rest "b=c" becomes the last piece.
        const size_t at = (delimiter.empty() || last_allowed) ? std::string_view::npos
                                                              : text.find(delimiter, start);
        if (at == std::string_view::npos) {
          pieces.emplace_back(text.substr(start));
          break;
        }
        pieces.emplace_back(text.substr(start, at - start));
        start = at + delimiter.size();
      }
    }
    const int64_t count = static_cast<int64_t>(pieces.size());
    // Example: empty text makes no piece, so count 0 and min_count 0 give upper 1 and parts {"",
    // ""}; "1:2" with min_count 4 gives upper 4 and five elements, the last two empty.
    const int64_t upper = count < min_count ? min_count : std::max<int64_t>(count, 1);
    // assign discards whatever the vector held; its size upper + 1 is at least count + 1, so the
    // move from index 1 always fits.
    parts->assign(static_cast<size_t>(upper) + 1, std::string());
    std::move(pieces.begin(), pieces.end(), parts->begin() + 1);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string StripTrailingLineEnds(std::string_view text) {
  const int64_t kept = StrippedLength(static_cast<int64_t>(text.size()),
                                      [text](int64_t i) { return text[static_cast<size_t>(i)]; });
  return std::string(text.substr(0, static_cast<size_t>(kept)));
}

std::string PadText(std::string_view text, int32_t width, std::string_view fill) {
  try {
    // A negative width cannot be cut to; the board's tools fail there, which answers empty.
    if (width < 0) return std::string();
    const auto w = static_cast<size_t>(width);
    // A text that is too long keeps its left end: "123" at width 2 gives "12".
    if (text.size() > w) return std::string(text.substr(0, w));
    std::string result(w - text.size(), fill.empty() ? ' ' : fill.front());
    result.append(text);
    return result;
  } catch (const std::exception&) {
    return std::string();
  }
}

std::string ReplaceText(std::string_view text, std::string_view find,
                        std::string_view replacement) {
  try {
    // An empty find would match at every position, and a find equal to its replacement changes
    // nothing, so both return the text unchanged.
    if (find.empty() || find == replacement) return std::string(text);
    std::string result;
    size_t start = 0;
    for (size_t at = text.find(find); at != std::string_view::npos; at = text.find(find, start)) {
      result.append(text.substr(start, at - start));
      result.append(replacement);
      // The search resumes after the matched text in the source, never in the result, so "aaaa"
      // with "aa" replaced by "a" gives "aa", not "a".
      start = at + find.size();
    }
    result.append(text.substr(start));
    return result;
  } catch (const std::exception&) {
    return std::string();
  }
}

}  // namespace tovak
