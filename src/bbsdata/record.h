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

// The row that starts at `offset`, for a field the program writes but the board gives no name.
template <size_t N>
consteval Field FieldAt(const std::array<Field, N>& rows, size_t offset) {
  for (const Field& f : rows) {
    if (f.offset == offset) return f;
  }
  throw "no field starts at that offset in the layout";
}

// A named field whose kind and record are part of its type, so that a record accessor of another
// kind, or on another record, refuses it when the program compiles. `Tag` names the record (see
// Record). Built from a layout row of that kind (and, for a number, of its width); any other row
// does not compile.
template <FieldKind K, typename Tag>
struct TypedField : Field {
  static_assert(K != FieldKind::kRaw, "raw fields are carried as bytes and have no accessor");
  consteval TypedField(const Field& f) : Field(f) {
    if (f.kind != K) throw "the layout table gives this field another kind";
    if ((K == FieldKind::kInt16 && f.width != 2) || (K == FieldKind::kInt32 && f.width != 4)) {
      throw "the layout table gives this number another width";
    }
  }
};
// The named fields of record type R: TextField<UserRecord> is a text field of a user record.
template <typename R>
using TextField = TypedField<FieldKind::kText, typename R::Tag>;
template <typename R>
using Int16Field = TypedField<FieldKind::kInt16, typename R::Tag>;
template <typename R>
using Int32Field = TypedField<FieldKind::kInt32, typename R::Tag>;

// Ends the program with a message naming the field. Only a fault of this program gets here (every
// field comes from a layout table compiled into it), never anything read from the board.
[[noreturn]] void FieldMisused(const Field& field, size_t record_size, FieldKind wanted);

// The field argument of a Record accessor of kind K on the record `Tag` of `Size` bytes. A typed
// field of another kind or another record does not compile; a plain row (a loop over a layout
// table) is checked when used.
template <FieldKind K, typename Tag, size_t Size>
class FieldArg {
 public:
  constexpr FieldArg(const TypedField<K, Tag>& f) : field_(f) { Check(); }
  template <FieldKind OtherKind, typename OtherTag>
  FieldArg(const TypedField<OtherKind, OtherTag>&) = delete;
  constexpr FieldArg(const Field& f) : field_(f) { Check(); }

  constexpr size_t offset() const { return field_.offset; }
  constexpr size_t width() const { return field_.width; }

 private:
  constexpr void Check() const {
    const size_t width = K == FieldKind::kText ? field_.width : K == FieldKind::kInt16 ? 2 : 4;
    if (field_.kind != K || field_.width != width || size_t{field_.offset} + width > Size) {
      FieldMisused(field_, Size, K);
    }
  }

  Field field_;
};

// The record of `Size` bytes that `RecordTag` names: each record type of the board has a tag of
// its own (an empty, declared-only struct), so that two records of one size are still two types
// and a field of one is no field of the other. Records without named fields may leave it out.
template <size_t Size, typename RecordTag = void>
struct Record {
  using Tag = RecordTag;
  static constexpr size_t kSize = Size;
  std::array<uint8_t, Size> bytes{};

  using TextArg = FieldArg<FieldKind::kText, Tag, Size>;
  using Int16Arg = FieldArg<FieldKind::kInt16, Tag, Size>;
  using Int32Arg = FieldArg<FieldKind::kInt32, Tag, Size>;

  std::string Text(TextArg f) const { return DecodeFixedString(&bytes[f.offset()], f.width()); }
  void SetText(TextArg f, std::string_view text) {
    EncodeFixedString(&bytes[f.offset()], f.width(), text);
  }
  int16_t Int16(Int16Arg f) const { return DecodeInt16(&bytes[f.offset()]); }
  void SetInt16(Int16Arg f, int16_t v) { EncodeInt16(&bytes[f.offset()], v); }
  int32_t Int32(Int32Arg f) const { return DecodeInt32(&bytes[f.offset()]); }
  void SetInt32(Int32Arg f, int32_t v) { EncodeInt32(&bytes[f.offset()], v); }

  bool operator==(const Record&) const = default;
};

// The record's disk image as a byte string, one char per byte, as files are written and compared.
template <size_t Size, typename Tag>
std::string Bytes(const Record<Size, Tag>& record) {
  return std::string(reinterpret_cast<const char*>(record.bytes.data()), Size);
}

}  // namespace tovak

#endif  // TOVAK_BBSDATA_RECORD_H_
