// Matching a record's text field against a search key without building strings: the handle and
// database scans compare every record of files that may hold a million of them.
#ifndef TOVAK_BBSDATA_FIELD_MATCH_H_
#define TOVAK_BBSDATA_FIELD_MATCH_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bbsdata/record.h"

namespace tovak {

// One byte's case-folded value for each of the 256 byte values.
using CaseTable = std::array<uint8_t, 256>;

// The table of a case mapping that works byte for byte, as the board's single-byte code page
// does: `fold` (platform::LowerCase or platform::UpperCase) is called once, on all 256 values.
template <typename Fold>
CaseTable MakeCaseTable(Fold fold) {
  std::string all(256, '\0');
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<char>(i);
  const std::string folded = fold(all);
  CaseTable table{};
  for (size_t i = 0; i < table.size(); ++i) {
    table[i] = static_cast<uint8_t>(i < folded.size() ? folded[i] : all[i]);
  }
  return table;
}

// The field's bytes with leading and trailing spaces removed (never other characters), as
// Trim(record.Text(field)) gives them.
template <size_t N>
std::string_view TrimmedField(const Record<N>& record, const Field& field) {
  std::string_view text(reinterpret_cast<const char*>(&record.bytes[field.offset]), field.width);
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// True when `text`, each byte folded through `table`, equals `key` (already folded).
inline bool EqualsFolded(std::string_view text, std::string_view key, const CaseTable& table) {
  if (text.size() != key.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (table[static_cast<uint8_t>(text[i])] != static_cast<uint8_t>(key[i])) return false;
  }
  return true;
}

}  // namespace tovak

#endif  // TOVAK_BBSDATA_FIELD_MATCH_H_
