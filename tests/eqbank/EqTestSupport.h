// Frame builders, run helpers and a recorder of status calls and Esc polls for the
// equalizer tests.
#pragma once
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "EqRun.h"

namespace eqtest {

// Interleaved little-endian frames from per-frame channel samples.
inline std::vector<Byte> Pack(const std::vector<Integer>& samples, int bits) {
  std::vector<Byte> out;
  for (Integer v : samples) {
    const auto u = static_cast<std::uint32_t>(v);
    out.push_back(static_cast<Byte>(u));
    out.push_back(static_cast<Byte>(u >> 8));
    if (bits == 24) out.push_back(static_cast<Byte>(u >> 16));
  }
  return out;
}

inline std::vector<Integer> Unpack(const std::vector<Byte>& bytes, int bits) {
  std::vector<Integer> out;
  const size_t s = bits / 8;
  for (size_t i = 0; i + s <= bytes.size(); i += s) {
    Integer v = bytes[i] | (bytes[i + 1] << 8);
    if (s == 3) {
      v |= bytes[i + 2] << 16;
      if (v & 0x800000) v -= 0x1000000;
    } else if (v & 0x8000) {
      v -= 0x10000;
    }
    out.push_back(v);
  }
  return out;
}

// Noise of the given width, reproducible.
inline std::vector<Integer> Noise(size_t count, int bits, std::uint32_t seed, double scale = 1.0) {
  std::vector<Integer> out(count);
  for (Integer& v : out) {
    seed = seed * 1664525u + 1013904223u;
    Integer x = static_cast<Integer>(seed >> (32 - bits));
    if (x & (1 << (bits - 1))) x -= 1 << bits;
    v = static_cast<Integer>(x * scale);
  }
  return out;
}

// Fields for a run over `frames` frames of `channels` channels, all equalized, unity gains.
inline TEqRunFields Fields(int channels, int bits, Integer frames, bool first = true) {
  TEqRunFields f;
  f.thFirst = first;
  for (int c = 0; c < channels; ++c) f.thDoCh[c] = true;
  f.thBlockAlign = static_cast<Word>(channels * bits / 8);
  f.thPlayBlockAlign = static_cast<Word>(bits / 8 * (channels > 1 ? 2 : 1));
  f.thBits = static_cast<Word>(bits);
  f.thFullEQFrames = frames >> 4;
  f.thPartEQFrames = frames & 15;
  for (Single& g : f.thGains) g = 1.0f;
  for (Single& g : f.thMainGain) g = 1.0f;
  return f;
}

inline bool Run(TEq15State& st, TEqRunFields& f, TEqRunIo& io, const TEqRunHooks& h) {
  return EQ15Run(f, io, h, st);
}
inline bool Run(TEq7State& st, TEqRunFields& f, TEqRunIo& io, const TEqRunHooks& h) {
  return EQ7Run(f, io, h, st);
}
inline bool Run(TEq3State& st, TEqRunFields& f, TEqRunIo& io, const TEqRunHooks& h) {
  return EQ3Run(f, io, h, st);
}

struct TRunResult {
  bool result = false;
  std::vector<Byte> out;  // the bytes written
  Int64 inPos = 0;
};

// One run over `in` from its start into a fresh output buffer.
template <class State>
TRunResult RunBytes(State& st, TEqRunFields& f, const std::vector<Byte>& in, const TEqRunHooks& hooks = {}) {
  std::vector<Byte> out(static_cast<size_t>(EqRunOutputBytes(f)) + 1, 0xA5);
  TEqRunIo io;
  io.In = in.data();
  io.InSize = static_cast<Int64>(in.size());
  io.Out = out.data();
  io.OutSize = static_cast<Int64>(out.size());
  TRunResult r;
  r.result = Run(st, f, io, hooks);
  EXPECT_EQ(out.back(), 0xA5) << "wrote past its frames";
  out.resize(static_cast<size_t>(io.OutPos));
  r.out = std::move(out);
  r.inPos = io.InPos;
  return r;
}

// Status calls ("S<Smp>") and Esc polls ("E") in order; the poll numbered escAt (from 1)
// and every later one see Esc.
struct TRecorder {
  std::vector<std::string> events;
  std::vector<std::vector<Cardinal>> clipCounts;  // per status call
  std::vector<std::vector<bool>> red;             // per status call
  int escAt = 0;
  int polls = 0;

  TEqRunHooks Hooks(int threads = 0) {
    TEqRunHooks h;
    h.Threads = threads;
    h.Status = [this](const TEqRunStatus& s, const TEqRunFields& f) {
      // Appended rather than "S" + ...: GCC 12 at -O3 warns falsely about the insert.
      events.push_back(std::string("S").append(std::to_string(s.Smp)));
      clipCounts.emplace_back(f.thClipCount, f.thClipCount + kEqChannels);
      red.emplace_back(s.ChRed, s.ChRed + kEqChannels);
    };
    h.EscPressed = [this] {
      events.push_back("E");
      return escAt > 0 && ++polls >= escAt;
    };
    return h;
  }
};

// Extended arrays compare by value (their padding bytes are unspecified).
template <class A>
bool ExtEqual(const A& a, const A& b) {
  const Extended* pa = &a[0][0][0];
  const Extended* pb = &b[0][0][0];
  for (size_t i = 0; i < sizeof a / sizeof(Extended); ++i)
    if (!(pa[i] == pb[i]) || std::signbit(pa[i]) != std::signbit(pb[i])) return false;
  return true;
}

template <class State>
bool SameState(const State& a, const State& b) {
  return std::memcmp(&a.EqInCarry, &b.EqInCarry, sizeof a.EqInCarry) == 0 &&
         std::memcmp(&a.EqLPIntCarry, &b.EqLPIntCarry, sizeof a.EqLPIntCarry) == 0 &&
         ExtEqual(a.EqLPOut, b.EqLPOut) && ExtEqual(a.EqHPOut, b.EqHPOut);
}

}  // namespace eqtest
