// Wave files for the display tests, built in code and read through the real header walk.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "WavBuilder.h"
#include "WavHeaderWalk.h"
#include "WaveDisplayModel.h"

namespace dispfix {

struct File {
  std::vector<std::uint8_t> bytes;
  TDisplayFile file;
};

// Interleaved signed samples (8-bit: 0 is silence) in the layout of `spec`.
inline File Make(kvtest::WavSpec spec, const std::vector<std::int32_t>& samples) {
  spec.SetSamples(samples);
  File f;
  f.bytes = kvtest::BuildWav(spec);
  const TWavHdrWalk w = WalkWavHeader(f.bytes.data(), f.bytes.size());
  EXPECT_TRUE(w.Accepted()) << static_cast<int>(w.Result);
  f.file = TDisplayFile::From(w.Hdr);
  return f;
}

// A stereo 16-bit file of `frames` frames: channel 0 holds 10 x frame, channel 1 its negation.
inline File Stereo16(std::uint32_t frames) {
  std::vector<std::int32_t> s;
  s.reserve(frames * 2);
  for (std::uint32_t i = 0; i < frames; ++i) {
    const std::int32_t v = static_cast<std::int32_t>((i * 10) % 30000);
    s.push_back(v);
    s.push_back(-v);
  }
  return Make(kvtest::WavSpec::Pcm(2, 16), s);
}

// Display fields of their own and the model over them, with the file open as opening leaves
// it. A copy has its own fields.
struct Model : TDisplayFields, TWaveDisplayModel {
  explicit Model(const TDisplayFile& f) : TWaveDisplayModel(*this, f, true) { SetCursor(1); }
  Model(const Model& o) : TDisplayFields(o), TWaveDisplayModel(*this, o.File, o.FileOpen) {}
  Model& operator=(const Model&) = delete;
};

}  // namespace dispfix
