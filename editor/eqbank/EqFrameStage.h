// The frame stage of an equalizer run: decoding the enabled channels of interleaved 16-
// or 24-bit frames, saturating the bank's outputs with clip counts, and packing whole or
// two-channel output frames. Frames are read and written in place in the streams' memory;
// the input frame itself serves as the designed frame copy.
#pragma once
#include <cstring>

#include "EqRun.h"

class TEqFrameStage {
 public:
  explicit TEqFrameStage(const TEqRunFields& f)
      : s(f.thBits == 24 ? 3 : 2),
        maxV(f.thBits == 24 ? 8388607 : 32767),
        minV(f.thBits == 24 ? -8388608 : -32768),
        blockAlign(f.thBlockAlign),
        outAlign(f.thOutputTwo ? f.thPlayBlockAlign : f.thBlockAlign),
        two(f.thOutputTwo),
        c1(f.thC1PosInSmpl),
        c2(f.thC2PosInSmpl) {
    for (int c = 0; c < kEqChannels; ++c) {
      // A channel whose bytes lie outside the frame takes no part.
      enabled[c] = f.thDoCh[c] && (c + 1) * s <= blockAlign;
      if (enabled[c]) used[usedCount++] = c;
    }
  }

  Integer Decode(const Byte* frame, int c) const {
    const Byte* p = frame + c * s;
    if (s == 2) return static_cast<Integer>(static_cast<SmallInt>(p[0] | (p[1] << 8)));
    Integer v = p[0] | (p[1] << 8) | (p[2] << 16);
    return (v & 0x800000) ? v - 16777216 : v;
  }

  void Encode(Byte* dst, Integer v) const {
    const std::uint32_t u = static_cast<std::uint32_t>(v);
    dst[0] = static_cast<Byte>(u);
    dst[1] = static_cast<Byte>(u >> 8);
    if (s == 3) dst[2] = static_cast<Byte>(u >> 16);
  }

  // Saturates n outputs of channel c in place; the first `counted` of them add to the
  // clip count and the red flag.
  void Clip(Integer* out, int n, int counted, Cardinal& clipCount, bool& red) const {
    for (int i = 0; i < n; ++i) {
      Integer v = out[i];
      if (v > maxV)
        v = maxV;
      else if (v < minV)
        v = minV;
      else
        continue;
      out[i] = v;
      if (i < counted) {
        ++clipCount;
        red = true;
      }
    }
  }

  // Writes n output frames from the n input frames at `in`; chOut[c] holds channel c's
  // saturated outputs for those frames.
  void Pack(const Byte* in, int n, const Integer* const* chOut, Byte* out) const {
    if (!two) {
      for (int i = 0; i < n; ++i, in += blockAlign, out += blockAlign) {
        std::memcpy(out, in, blockAlign);
        for (int u = 0; u < usedCount; ++u) Encode(out + used[u] * s, chOut[used[u]][i]);
      }
      return;
    }
    for (int i = 0; i < n; ++i, in += blockAlign, out += outAlign) {
      // The frame copy (zero past the frame's end) and the frame buffer built from it.
      Byte copy[kEqChannels * 3] = {};
      std::memcpy(copy, in, blockAlign);
      Byte buf[kEqChannels * 3];
      std::memcpy(buf, copy, sizeof buf);
      PlaceSample(buf, c1, copy, chOut, i, false);
      PlaceSample(buf + s, c2, copy, chOut, i, true);
      std::memcpy(out, buf, outAlign);
    }
  }

  const int s;
  const Integer maxV, minV;
  const int blockAlign, outAlign;
  const bool two;
  const int c1, c2;
  bool enabled[kEqChannels] = {};
  int used[kEqChannels] = {};  // enabled channels in order
  int usedCount = 0;

 private:
  void PlaceSample(Byte* dst, int pos, const Byte* copy, const Integer* const* chOut, int i,
                   bool silenceAbove7) const {
    if (pos > 7) {
      // The first place keeps the input's first sample (already in the buffer), the
      // second is silence.
      if (silenceAbove7) std::memset(dst, 0, s);
      return;
    }
    if (enabled[pos])
      Encode(dst, chOut[pos][i]);
    else
      std::memcpy(dst, copy + pos * s, s);
  }
};
