// Matching a record's text field against a search key without building strings: the handle and
// database scans compare every record of files that may hold a million of them.
#ifndef TOVAK_BBSDATA_FIELD_MATCH_H_
#define TOVAK_BBSDATA_FIELD_MATCH_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
  CaseTable table{};
  std::string all(table.size(), '\0');
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<char>(i);
  const std::string folded = fold(all);
  // A fold that changed the length maps nothing: every byte stands for itself.
  const std::string& source = folded.size() == all.size() ? folded : all;
  std::memcpy(table.data(), source.data(), table.size());
  return table;
}

// True when the field, trimmed of leading and trailing spaces (never other characters) and each
// byte folded through `table`, equals `key`, which is trimmed and folded already: the same answer
// as comparing the folded Trim(record.Text(field)) with `key`, without building either string.
// The trailing spaces are looked at only when the key matched, so a mismatch costs a few bytes.
template <typename R>
bool TrimmedFieldEquals(const R& record, const TextField<R>& field, std::string_view key,
                        const CaseTable& table) {
  const uint8_t* text = &record.bytes[field.offset];
  const size_t width = field.width;
  size_t first = 0;
  while (first < width && text[first] == ' ') ++first;
  if (width - first < key.size()) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    if (table[text[first + i]] != static_cast<uint8_t>(key[i])) return false;
  }
  // The key does not end in a space (and no byte folds to one), so the field's text ends where
  // the key ends exactly when only spaces follow.
  for (size_t i = first + key.size(); i < width; ++i) {
    if (text[i] != ' ') return false;
  }
  return true;
}

}  // namespace tovak

#endif  // TOVAK_BBSDATA_FIELD_MATCH_H_
