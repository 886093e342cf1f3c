// The frame stage of an equalizer run: decoding the enabled channels of interleaved 16-
// or 24-bit frames, saturating the bank's outputs with clip counts, and packing whole or
// two-channel output frames. Frames are read and written in place in the streams' memory;
// the input frame itself serves as the frame copy.
#pragma once
#include <cstring>

#include "EqRun.h"
#include "SampleCodec.h"

class TEqFrameStage {
 public:
  explicit TEqFrameStage(const TEqRunFields& f)
      : s(f.thBits == 24 ? 3 : 2),
        maxV(wave::MaxSample(s)),
        minV(wave::MinSample(s)),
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
    return s == 2 ? wave::LoadS16(p) : wave::LoadS24(p);
  }

  // n frames of channel c from `frames` on, one value per frame.
  void DecodeChannel(const Byte* frames, int n, int c, Integer* x) const {
    const Byte* p = frames + c * s;
    if (s == 2)
      for (int i = 0; i < n; ++i, p += blockAlign) x[i] = wave::LoadS16(p);
    else
      for (int i = 0; i < n; ++i, p += blockAlign) x[i] = wave::LoadS24(p);
  }

  // The low s bytes of v's two's complement form, lowest first.
  void Encode(Byte* dst, Integer v) const { wave::StoreSample(dst, s, v); }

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
      // The frames as read (the channels not equalized keep their bytes), then the
      // equalized channels over them.
      std::memcpy(out, in, static_cast<size_t>(n) * blockAlign);
      for (int u = 0; u < usedCount; ++u) {
        Byte* p = out + used[u] * s;
        const Integer* v = chOut[used[u]];
        for (int i = 0; i < n; ++i, p += blockAlign) Encode(p, v[i]);
      }
      return;
    }
    if (c1 == c2 && c1 < kEqChannels && enabled[c1] && outAlign == 2 * s) {
      // One equalized channel in both places (a mono channel made stereo).
      const Integer* v = chOut[c1];
      for (int i = 0; i < n; ++i, out += outAlign) {
        Encode(out, v[i]);
        Encode(out + s, v[i]);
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
