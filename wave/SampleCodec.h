// The one sample codec: signed values from 8-bit (offset 128), 16-bit and 24-bit (sign
// extended) little-endian samples, and saturating stores that report a clip.
#pragma once
#include <cstdint>

#include "WaveLE.h"

namespace wave {

inline std::int32_t LoadS8(const std::uint8_t* p) { return static_cast<std::int32_t>(*p) - 128; }
inline std::int32_t LoadS16(const std::uint8_t* p) { return static_cast<std::int16_t>(LoadLE16(p)); }
inline std::int32_t LoadS24(const std::uint8_t* p) {
  const std::uint32_t u = LoadLE24(p);
  return static_cast<std::int32_t>(u ^ 0x800000u) - 0x800000;
}
// bytes: 1, 2 or 3 bytes per sample.
inline std::int32_t LoadSample(const std::uint8_t* p, int bytes) {
  return bytes == 1 ? LoadS8(p) : bytes == 2 ? LoadS16(p) : LoadS24(p);
}

inline std::int32_t MaxSample(int bytes) { return bytes == 1 ? 127 : bytes == 2 ? 32767 : 8388607; }
inline std::int32_t MinSample(int bytes) { return -MaxSample(bytes) - 1; }

// Writes v without a range check (the caller knows it fits).
inline void StoreSample(std::uint8_t* p, int bytes, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  if (bytes == 1)
    *p = static_cast<std::uint8_t>(v + 128);
  else if (bytes == 2)
    StoreLE16(p, u);
  else
    StoreLE24(p, u);
}

// Saturates v to the sample's range, writes it and returns true when it had to clip.
inline bool StoreSaturated(std::uint8_t* p, int bytes, std::int64_t v) {
  const std::int32_t hi = MaxSample(bytes), lo = MinSample(bytes);
  bool clipped = true;
  if (v > hi)
    v = hi;
  else if (v < lo)
    v = lo;
  else
    clipped = false;
  StoreSample(p, bytes, static_cast<std::int32_t>(v));
  return clipped;
}

}  // namespace wave
