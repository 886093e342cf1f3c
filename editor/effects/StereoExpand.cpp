#include "StereoExpand.h"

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
  for (Cardinal n = 1; n <= f.thExpSelLngth; ++n) {
    const Byte* in = In + Int64{n - 1} * 4;
    const Integer l = static_cast<SmallInt>(wave::LoadLE16(in));
    const Integer r = static_cast<SmallInt>(wave::LoadLE16(in + 2));
    const TExpRing::TEntry fed = ring.Entries[static_cast<std::size_t>(f.thReadPos)];
    Integer lVal = ExpScale(l, f.thMainGain) + ExpScale(fed.Right, f.thEchoGain);
    Integer rVal = ExpScale(r, f.thMainGain) + ExpScale(fed.Left, f.thEchoGain);
    lVal = ExpSaturate(lVal, f.thCh1ClipCount, f.Ch1Red);
    rVal = ExpSaturate(rVal, f.thCh2ClipCount, f.Ch2Red);
    ring.Entries[static_cast<std::size_t>(f.thWritePos)] = {static_cast<SmallInt>(rVal),
                                                            static_cast<SmallInt>(lVal)};
    if (++f.thWritePos == wrap) f.thWritePos = 0;
    if (++f.thReadPos == wrap) f.thReadPos = 0;
    Byte* out = Out + Int64{n - 1} * 4;
    wave::StoreLE16(out, static_cast<std::uint32_t>(lVal));
    wave::StoreLE16(out + 2, static_cast<std::uint32_t>(rVal));
    if (n % kExpProgressFrames == 0) {
      f.Smp = static_cast<Integer>(n);
      if (hooks.Status) hooks.Status(f);
      if (!f.thDoPrev && hooks.EscPressed && hooks.EscPressed()) return false;
    }
  }
  return true;
}
