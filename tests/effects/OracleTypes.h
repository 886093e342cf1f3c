// Shapes of the committed reference vectors (EffectVectors.h).
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

// Every non-zero output sample (index into the interleaved output) of a run.
struct TSparseVector {
  std::size_t Samples;
  std::uint32_t Clips[2];
  std::vector<std::pair<std::size_t, std::int32_t>> NonZero;
};

// A run's output as an FNV-1a hash of its 32-bit samples, with some samples spelled out.
struct THashedVector {
  std::size_t Samples;
  std::uint64_t Hash;
  std::uint32_t Clips[2];
  std::vector<std::pair<std::size_t, std::int32_t>> Probes;
};
