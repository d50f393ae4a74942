// Little-endian integers and fixed-width text fields inside a record's byte image.
#ifndef TOVAK_BBSDATA_CODING_H_
#define TOVAK_BBSDATA_CODING_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tovak {

inline int16_t DecodeInt16(const uint8_t* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}
inline int32_t DecodeInt32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) |
                              (static_cast<uint32_t>(p[3]) << 24));
}
inline void EncodeInt16(uint8_t* p, int16_t value) {
  const auto v = static_cast<uint16_t>(value);
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void EncodeInt32(uint8_t* p, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// A FixedString field reads as all its characters, trailing spaces and NULs included.
inline std::string DecodeFixedString(const uint8_t* p, size_t width) {
  return std::string(reinterpret_cast<const char*>(p), width);
}
// Assigning a text stores its first `width` characters, padded with spaces to the width.
inline void EncodeFixedString(uint8_t* p, size_t width, std::string_view text) {
  for (size_t i = 0; i < width; ++i) {
    p[i] = i < text.size() ? static_cast<uint8_t>(text[i]) : uint8_t{' '};
  }
}

}  // namespace tovak

#endif  // TOVAK_BBSDATA_CODING_H_
