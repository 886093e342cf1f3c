// Little-endian reads and writes of the integers that wave headers and samples hold.
#pragma once
#include <cstdint>

namespace wave {

// Both bytes are promoted to int before the shift, so no bits are lost; bytes 0x34, 0x12 give
// 0x1234.
inline std::uint16_t LoadLE16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
// Gives the three bytes as an unsigned value with the top byte zero; no sign extension is done
// here.
inline std::uint32_t LoadLE24(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16);
}
inline std::uint32_t LoadLE32(const std::uint8_t* p) {
  return LoadLE24(p) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// Only the low 16 bits of v are written and the rest are dropped, which lets StoreLE24 and
// StoreLE32 build on it.
inline void StoreLE16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreLE24(std::uint8_t* p, std::uint32_t v) {
  StoreLE16(p, v);
  p[2] = static_cast<std::uint8_t>(v >> 16);
}
inline void StoreLE32(std::uint8_t* p, std::uint32_t v) {
  StoreLE24(p, v);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

}  // namespace wave
