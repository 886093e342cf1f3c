#include "StereoExpand.h"

#include <algorithm>

#include "WaveLE.h"

TExpRing& ExpansionRing() {
  static TExpRing ring;
  return ring;
}

Integer ExpReadPos(Integer WritePos, Integer SampleRate, Integer DelayMs) {
  const Int64 sr = SampleRate;
  const Int64 d = Int64{DelayMs} * sr / 1000;
  if (d == 0) return static_cast<Integer>((WritePos + sr) % (sr + 1));
  const Int64 r = ((WritePos + sr - d + 1) % sr + sr) % sr;
  return static_cast<Integer>(r + 1);
}

namespace {

// The product of a sample and a single gain in extended precision, rounded ties to even. A
// 16-bit sample times a single has at most 40 significant bits, so the product is exact in a
// double as in extended precision; adding and taking away 1.5 x 2^52 rounds a double below 2^51
// to an integer, ties to even, with no call and no switch to the x87 unit.
inline Integer ExpScale(Integer v, Single gain) {
  constexpr double kRound = 6755399441055744.0;
  const double p = static_cast<double>(v) * static_cast<double>(gain);
  return static_cast<Integer>((p + kRound) - kRound);
}

inline Integer ExpSaturate(Integer v, Cardinal& count, bool& red) {
  if (v > 32767 || v < -32768) {
    ++count;
    red = true;
    return v > 32767 ? 32767 : -32768;
  }
  return v;
}

constexpr Cardinal kExpProgressFrames = 4000;

}  // namespace

bool ExpansionRun(TExpRunFields& f, const Byte* In, Int64 InBytes, Byte* Out, Int64 OutBytes,
                  const TExpRunHooks& hooks, TExpRing& ring) {
  f.Smp = 0;
  f.Ch1Red = f.Ch2Red = false;
  if (hooks.Status) hooks.Status(f);
  const Int64 bytes = Int64{f.thExpSelLngth} * 4;
  if (InBytes < bytes) throw EReadError("Stream read error");
  if (OutBytes < bytes) throw EWriteError("Stream write error");
  const Int64 size = static_cast<Int64>(f.thSampleRate) + 1;
  if (f.thSampleRate < 1 || static_cast<Int64>(ring.Entries.size()) != size)
    ring.Clear(f.thSampleRate < 1 ? 1 : f.thSampleRate);
  const Integer wrap = static_cast<Integer>(ring.Entries.size());
  if (f.thReadPos < 0 || f.thReadPos >= wrap) f.thReadPos = 0;
  if (f.thWritePos < 0 || f.thWritePos >= wrap) f.thWritePos = 0;
  // The frames go a stretch at a time: first every output of the stretch from the ring as it
  // stands, then the ring and the stream written. A stretch reads no ring entry it writes as
  // long as it is no longer than the distance from the read position up to the write position
  // (with none, each entry is read before it is written, as frame by frame), so it gives the
  // frame-by-frame run's values; its loops run on vectors.
  const Integer lag = (f.thWritePos - f.thReadPos + wrap) % wrap;
  Integer lv[kExpProgressFrames], rv[kExpProgressFrames];
  for (Cardinal n = 0; n < f.thExpSelLngth;) {
    Cardinal c = std::min(f.thExpSelLngth - n, kExpProgressFrames - n % kExpProgressFrames);
    c = std::min({c, static_cast<Cardinal>(wrap - f.thReadPos), static_cast<Cardinal>(wrap - f.thWritePos)});
    if (lag > 0) c = std::min(c, static_cast<Cardinal>(lag));
    const Byte* in = In + Int64{n} * 4;
    const TExpRing::TEntry* fed = &ring.Entries[static_cast<std::size_t>(f.thReadPos)];
    for (Cardinal i = 0; i < c; ++i) {
      lv[i] = ExpScale(static_cast<SmallInt>(wave::LoadLE16(in + 4 * i)), f.thMainGain) +
              ExpScale(fed[i].Right, f.thEchoGain);
      rv[i] = ExpScale(static_cast<SmallInt>(wave::LoadLE16(in + 4 * i + 2)), f.thMainGain) +
              ExpScale(fed[i].Left, f.thEchoGain);
    }
    TExpRing::TEntry* keep = &ring.Entries[static_cast<std::size_t>(f.thWritePos)];
    Byte* out = Out + Int64{n} * 4;
    for (Cardinal i = 0; i < c; ++i) {
      const Integer l = ExpSaturate(lv[i], f.thCh1ClipCount, f.Ch1Red);
      const Integer r = ExpSaturate(rv[i], f.thCh2ClipCount, f.Ch2Red);
      keep[i] = {static_cast<SmallInt>(r), static_cast<SmallInt>(l)};
      wave::StoreLE16(out + 4 * i, static_cast<std::uint32_t>(l));
      wave::StoreLE16(out + 4 * i + 2, static_cast<std::uint32_t>(r));
    }
    f.thWritePos = (f.thWritePos + static_cast<Integer>(c)) % wrap;
    f.thReadPos = (f.thReadPos + static_cast<Integer>(c)) % wrap;
    n += c;
    if (n % kExpProgressFrames == 0) {
      f.Smp = static_cast<Integer>(n);
      if (hooks.Status) hooks.Status(f);
      if (!f.thDoPrev && hooks.EscPressed && hooks.EscPressed()) return false;
    }
  }
  return true;
}
