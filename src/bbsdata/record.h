// A record is its disk image: a fixed number of bytes, zeroed until read or assigned. Known fields
// are read and written at the offsets of the record type's layout table; every other byte is
// carried unchanged, so a record read and written back is byte-identical but for what was set.
#ifndef TOVAK_BBSDATA_RECORD_H_
#define TOVAK_BBSDATA_RECORD_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bbsdata/coding.h"

namespace tovak {

enum class FieldKind : uint8_t { kText, kInt16, kInt32, kRaw };

// One row of a layout table: where a field lies, how wide it is, and its name ("" when this
// program does not interpret it).
struct Field {
  uint16_t offset;
  uint16_t width;
  FieldKind kind;
  const char* name;
};

// True when the rows follow each other without gaps or overlaps and end exactly at `size`, as the
// board packs its records. Used in a static_assert beside every table.
template <size_t N>
constexpr bool IsPackedLayout(const std::array<Field, N>& rows, size_t size) {
  size_t next = 0;
  for (const Field& f : rows) {
    if (f.offset != next) return false;
    next += f.width;
  }
  return next == size;
}

// The row named `name`, found at compile time: a name missing from the table does not compile.
template <size_t N>
consteval Field FieldNamed(const std::array<Field, N>& rows, std::string_view name) {
  for (const Field& f : rows) {
    if (std::string_view(f.name) == name) return f;
  }
  throw "no field of that name in the layout";
}

template <size_t Size>
struct Record {
  static constexpr size_t kSize = Size;
  std::array<uint8_t, Size> bytes{};

  std::string Text(const Field& f) const { return DecodeFixedString(&bytes[f.offset], f.width); }
  void SetText(const Field& f, std::string_view text) {
    EncodeFixedString(&bytes[f.offset], f.width, text);
  }
  int16_t Int16(const Field& f) const { return DecodeInt16(&bytes[f.offset]); }
  void SetInt16(const Field& f, int16_t v) { EncodeInt16(&bytes[f.offset], v); }
  int32_t Int32(const Field& f) const { return DecodeInt32(&bytes[f.offset]); }
  void SetInt32(const Field& f, int32_t v) { EncodeInt32(&bytes[f.offset], v); }

  bool operator==(const Record&) const = default;
};

}  // namespace tovak

#endif  // TOVAK_BBSDATA_RECORD_H_
