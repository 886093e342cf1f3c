/*
 * Writes the converted file's header and converts the source's sample frames into a growable sink.
 * ConvertRun guards ConvertFrames, which builds a TConverter and takes one path. At the same rate
 * it runs on a thread pool in rounds or frame by frame; at a higher rate it inserts linearly
 * stepped frames; at a lower rate it skips frames. TConverter reads each frame into per-channel
 * values, maps channels and converts widths, and writes the frame at OutPos, growing the sink when
 * needed. At the end the sink is cut to the written size and its size fields are patched;
 * gCnvrtRound caps the frames of one threaded round.
 */
#include "CnvrtEngine.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "EqParallel.h"
#include "SampleCodec.h"

// Out must hold the header's size. A PCM header gets one or two channels, and the spec's byte
// rate, block align and bits then overwrite the generated values.
std::size_t WriteCnvrtHeader(const TCnvrtSpec& Spec, Byte* Out) {
  if (Spec.NewFormatTag == kWaveFormatPcm) {
    const auto h = MakePcmHeader(Spec.NewNumChannels < 2 ? 1 : 2, Spec.NewSampleRate, Spec.NewBitsSample);
    std::memcpy(Out, h.data(), h.size());
    // The dialog's own figures, block align and bits from the low byte of their values.
    PutLE32(Out + kHdrOffAvgBytes, Spec.NewAvgBytes);
    PutLE16(Out + kHdrOffBlockAlign, Spec.NewBlockAlign & 0xFF);
    PutLE16(Out + kHdrOffBitsSample, Spec.NewBitsSample & 0xFF);
    return h.size();
  }
  const auto h = MakeExtHeader(Spec.NewNumChannels, Spec.NewSampleRate, Spec.NewBitsSample,
                               Spec.NewChannelMask, Spec.NewValidBitsPerSample);
  std::memcpy(Out, h.data(), h.size());
  PutLE32(Out + kHdrOffAvgBytes, Spec.NewAvgBytes);
  PutLE16(Out + kHdrOffBlockAlign, Spec.NewBlockAlign);
  return h.size();
}

// Whole source frames divided by the source rate give the duration, which times the new rate and
// block align gives the data size. For example, 44100 frames at 44100 hz going to 22050 hz with
// block align 2 estimate 44100 bytes plus the header. A zero block align or rate estimates the
// header alone.
UInt64 CnvrtEstimate(const TWavFileHdr& Orig, DWORD NewSampleRate, Word NewBlockAlign) {
  if (Orig.BlockAlign == 0 || Orig.SampleRate == 0) return Orig.HdrSize;
  const Cardinal F = Orig.DataSize / Orig.BlockAlign;
  const double q = static_cast<double>(F) / Orig.SampleRate;
  const double frames = static_cast<double>(NewSampleRate) * q;
  return static_cast<UInt64>(frames) * NewBlockAlign + Orig.HdrSize;
}

namespace {

constexpr UInt64 kCnvrtRound = 1u << 20;  // frames between the rounds' progress calls
// Atomic, so a test can set the round size without racing a run that reads it.
std::atomic<UInt64> gCnvrtRound{kCnvrtRound};

int SrcSampleBytes(Integer ReadType) {
  switch (ReadType) {
    case M8:
    case S8:
      return 1;
    case MC24:
      return 3;
    default:
      return 2;
  }
}

// Converts a value between sample widths by the width rules (8-bit as unsigned bytes).
Integer ConvWidth(Integer v, int from, int to) {
  if (from == to) return v;
  if (from == 2 && to == 1) return Cnv16To8(v);
  if (from == 2 && to == 3) return Cnv16To24(v);
  if (from == 3 && to == 2) return Cnv24To16(v);
  if (from == 3 && to == 1) return Cnv24To8(v);
  if (from == 1 && to == 2) return Cnv8To16(v);
  return Cnv8To16(v) * 256;  // 8 to 24 is never asked for
}

// One run: a frame read into domain values (the width interpolation works in), written
// out after the conversion and mix of its branch.
class TConverter {
 public:
  TConverter(const TCnvrtSpec& s, const Byte* src, UInt64 srcSize, TCnvrtSink& sink, UInt64 pos)
      : S(s), Src(src), SrcSize(srcSize), Sink(sink), OutPos(pos) {
    // For extensible output or an extensible source, Dn is the output channel count, picked
    // through the source map. For PCM to PCM, Dn is the source's one or two channels held as
    // 16-bit values, which only Encode mixes or spreads.
    SrcB = SrcSampleBytes(s.thReadType);
    OutB = s.NewBitsSample / 8;
    ExtOut = s.NewFormatTag != kWaveFormatPcm;
    const bool pcmSrc = s.thReadType <= S16;
    if (ExtOut || !pcmSrc) {
      Dn = s.NewNumChannels;
      // EXTENSIBLE output interpolates values in the output width, PCM output the mapped
      // source values.
      DomB = ExtOut ? OutB : SrcB;
    } else {
      Dn = s.thgfOrigHdr_NumChannels >= 2 ? 2 : 1;
      DomB = 2;  // 8-bit PCM sources are brought to 16 bits first
    }
    // Reading starts after the source header, and writing starts at pos, after the header bytes.
    // Capacity is at least the sink's current size.
    InPos = s.thgfOrigHdr_HdrSize;
    OutCap = std::max(OutPos, Sink.Size());
    Out = Sink.Resize(OutCap);
  }

  bool Valid() const {
    // Rejects specs the loops cannot handle: a zero block align would divide by zero or never
    // advance. The source block must also hold every channel, so stereo 16 bits needs at least 4.
    return Dn >= 1 && Dn <= kMaxExtChannels && (OutB >= 1 && OutB <= 3) && S.NewBlockAlign > 0 &&
           S.thgfOrigHdr_BlockAlign > 0 && S.thgfOrigHdr_NumChannels >= 1 &&
           S.thgfOrigHdr_BlockAlign >= S.thgfOrigHdr_NumChannels * SrcB;
  }

  bool Read(Integer* d) {
    const UInt64 ba = S.thgfOrigHdr_BlockAlign;
    // A partial frame at the end counts as missing. Stepping by the block align also passes over
    // any bytes beyond the channels.
    if (InPos + ba > SrcSize) return false;
    Decode(Src + InPos, d);
    InPos += ba;
    return true;
  }

  // The frame at p as domain values.
  void Decode(const Byte* p, Integer* d) const {
    const bool pcmSrc = S.thReadType <= S16;
    if (ExtOut || !pcmSrc) {
      for (int j = 0; j < Dn; ++j) {
        // Map entries are 1-based source channels. An entry of 0, or one beyond the source's
        // channel count, yields the value 0.
        const int c = S.thNewOutSrcArray[static_cast<std::size_t>(j)];
        Integer v = 0;
        if (c >= 1 && c <= S.thgfOrigHdr_NumChannels) v = RawSample(p + (c - 1) * SrcB);
        d[j] = ExtOut ? ConvWidth(v, SrcB, OutB) : v;
      }
    } else {
      for (int j = 0; j < Dn; ++j) {
        const Integer v = RawSample(p + j * SrcB);
        d[j] = SrcB == 1 ? Cnv8To16(v) : v;
      }
    }
  }

  // No bounds check here; the next Read reports a skip past the end.
  void Skip(UInt64 frames) { InPos += frames * S.thgfOrigHdr_BlockAlign; }

  void Write(const Integer* d) {
    const UInt64 ba = S.NewBlockAlign;
    if (OutPos + ba > OutCap) {
      // Grows by half plus 64 KiB, and always enough for the frame: a capacity of 1,000,000 bytes
      // becomes 1,565,536.
      const UInt64 want = std::max<UInt64>(OutPos + ba, OutCap + OutCap / 2 + 65536);
      Out = Sink.Resize(want);
      OutCap = want;
    }
    Encode(d, Out + OutPos);
    OutPos += ba;
  }

  // Domain values as one output frame at q.
  void Encode(const Integer* d, Byte* q) const {
    if (ExtOut) {
      for (int j = 0; j < Dn; ++j) Store(q + j * OutB, d[j]);
      return;
    }
    if (S.thReadType > S16) {  // EXTENSIBLE source to PCM
      for (int j = 0; j < Dn; ++j) Store(q + j * OutB, ConvWidth(d[j], SrcB, OutB));
      return;
    }
    const int outCh = S.NewNumChannels < 2 ? 1 : 2;
    // Mono from stereo follows the thUseLeft and thUseRight flags. Both or neither set average the
    // two channels.
    if (Dn == 2 && outCh == 1) {
      const Integer l = ConvWidth(d[0], 2, OutB), r = ConvWidth(d[1], 2, OutB);
      Integer v;
      if (S.thUseLeft && !S.thUseRight)
        v = l;
      else if (S.thUseRight && !S.thUseLeft)
        v = r;
      else
        v = (l + r) / 2;  // 16 bits: toward zero; 8 bits: unsigned bytes, so down
      Store(q, v);
    } else if (Dn == 1) {
      const Integer v = ConvWidth(d[0], 2, OutB);
      for (int j = 0; j < outCh; ++j) Store(q + j * OutB, v);
    } else {
      Store(q, ConvWidth(d[0], 2, OutB));
      Store(q + OutB, ConvWidth(d[1], 2, OutB));
    }
  }

  // Without a rate change: the frames the source holds of F, on all threads in rounds, with
  // the output grown and progress called (every 10,000th frame) as the frame-by-frame loop
  // does. True when all F were there.
  bool ConvertSameRate(Cardinal F, TEqTaskPool& Pool, const std::function<void(Cardinal)>& Progress) {
    const UInt64 ba = S.thgfOrigHdr_BlockAlign, oba = S.NewBlockAlign;
    // Only frames that fit wholly after InPos are counted, so a short source converts what it
    // holds and returns false.
    const UInt64 there = InPos <= SrcSize ? (SrcSize - InPos) / ba : 0;
    const auto n = static_cast<Cardinal>(std::min<UInt64>(F, there));
    const UInt64 round = gCnvrtRound.load();
    constexpr std::size_t kGrain = 16384;  // frames a thread takes at a time
    for (Cardinal done = 0; done < n;) {
      // Out may move when the sink grows, so growth happens only between rounds. A round never
      // exceeds the room left, the round size or the remaining frames.
      const UInt64 room = OutCap > OutPos ? (OutCap - OutPos) / oba : 0;
      if (room == 0) {
        const UInt64 want = std::max<UInt64>(OutPos + oba, OutCap + OutCap / 2 + 65536);
        Out = Sink.Resize(want);
        OutCap = want;
        continue;
      }
      const auto k = static_cast<Cardinal>(std::min<UInt64>({room, round, UInt64{n - done}}));
      const Byte* src = Src + InPos;
      Byte* dst = Out + OutPos;
      // Workers use the converter only through const Decode and Encode, and frame i of the round
      // is read and written only at offset i.
      Pool.RunSplit(k, kGrain, [&](std::size_t a, std::size_t b) {
        Integer d[kMaxExtChannels];
        for (std::size_t i = a; i < b; ++i) {
          Decode(src + i * ba, d);
          Encode(d, dst + i * oba);
        }
      });
      if (Progress)
        for (Cardinal i = (done / 10000 + 1) * 10000; i <= done + k; i += 10000) Progress(i);
      InPos += UInt64{k} * ba;
      OutPos += UInt64{k} * oba;
      done += k;
    }
    return n == F;
  }

  const TCnvrtSpec& S;
  const Byte* Src;
  UInt64 SrcSize;
  TCnvrtSink& Sink;
  UInt64 OutPos;
  UInt64 InPos = 0;
  Byte* Out = nullptr;
  UInt64 OutCap = 0;
  int SrcB = 2, OutB = 2, DomB = 2, Dn = 0;
  bool ExtOut = false;

 private:
  Integer RawSample(const Byte* p) const { return SrcB == 1 ? Integer{*p} : wave::LoadSample(p, SrcB); }
  void Store(Byte* p, Integer v) const {
    if (OutB == 1)
      *p = static_cast<Byte>(v);
    else
      wave::StoreSample(p, OutB, v);
  }
};

TCnvrtResult ConvertFrames(const TCnvrtSpec& Spec, const Byte* Src, UInt64 SrcSize, TCnvrtSink& Sink,
                           UInt64 HdrBytes, UInt64& BytesWritten,
                           const std::function<void(Cardinal)>& Progress, int Threads) {
  TConverter c(Spec, Src, SrcSize, Sink, HdrBytes);
  if (!c.Valid()) return TCnvrtResult::BadSpec;
  // Trailing bytes short of a whole frame are not counted; Valid has already ensured a nonzero
  // block align.
  const Cardinal F = Spec.thgfOrigHdr_DataSize / Spec.thgfOrigHdr_BlockAlign;
  auto tick = [&](Cardinal i) {
    if (i % 10000 == 0 && Progress) Progress(i);
  };
  Integer cur[kMaxExtChannels], nxt[kMaxExtChannels], step[kMaxExtChannels];
  const Cardinal srcRate = Spec.thgfOrigHdr_SampleRate, newRate = Spec.NewSampleRate;
  bool ok = true;
  // A zero rate counts as no change, which also keeps both rate divisions below from dividing by
  // zero.
  const bool sameRate = newRate == srcRate || srcRate == 0 || newRate == 0;
  // Threads 0: all cores for a run long enough to repay starting them.
  constexpr Cardinal kParallelFrames = 1u << 18;
  // A positive Threads value is used as given. Otherwise all cores are used only from 262144
  // frames on, and only the same-rate path uses the pool.
  if (const int t = Threads > 0            ? Threads
                    : F >= kParallelFrames ? EqDefaultThreads()
                                           : 1;
      sameRate && t > 1) {
    TEqTaskPool pool(t);
    ok = c.ConvertSameRate(F, pool, Progress);
  } else if (sameRate) {
    for (Cardinal i = 1; i <= F && ok; ++i) {
      if (!(ok = c.Read(cur))) break;
      c.Write(cur);
      tick(i);
    }
  } else if (F == 0) {
    // No whole frame: nothing to place, a header-only file.
  } else if (newRate > srcRate) {
    // Upsampling: before each source frame after the first, N frames step linearly from the
    // previous frame. N is how far the target position (K - 1) × ratio runs ahead of L, the frames
    // placed so far. For 22050 to 44100 (ratio 2), K = 2 gives M = 2, L = 1 and N = 1: one
    // midpoint frame, then the source frame, and L becomes 3.
    const double dDeltaSample = static_cast<double>(newRate) / static_cast<double>(srcRate);
    if ((ok = c.Read(cur))) {
      c.Write(cur);
      double L = 1;
      for (Cardinal K = 2; K <= F; ++K) {
        const double M = (K - 1) * dDeltaSample;
        const double diff = M - L;
        const Int64 N = diff > 0 ? static_cast<Int64>(diff) : 0;  // Iter
        if (!(ok = c.Read(nxt))) break;
        // The step is formed in Int64 and truncated toward zero, so the stepped frames may stop
        // short of nxt before nxt itself is written.
        for (int j = 0; j < c.Dn; ++j) step[j] = static_cast<Integer>((Int64{nxt[j]} - cur[j]) / (N + 1));
        for (Int64 n = 0; n < N; ++n) {
          for (int j = 0; j < c.Dn; ++j) cur[j] += step[j];
          c.Write(cur);
        }
        c.Write(nxt);
        std::memcpy(cur, nxt, sizeof(Integer) * static_cast<std::size_t>(c.Dn));
        L += static_cast<double>(N + 1);
        tick(K);
      }
    }
  } else {
    // Downsampling produces n output frames. Before each read, it skips the frames by which the
    // target position runs ahead of J. For 44100 to 22050 (ratio 2), each step skips one frame, so
    // source frames 1, 3, 5 and so on are written.
    const double dDeltaSample = static_cast<double>(srcRate) / static_cast<double>(newRate);
    const double nd = static_cast<double>(F) / dDeltaSample;
    const Int64 n = static_cast<Int64>(nd);
    if ((ok = c.Read(cur))) {
      c.Write(cur);
      double J = 1;
      for (Int64 I = 2; I <= n; ++I) {
        const double K = static_cast<double>(I - 1) * dDeltaSample;
        const double diff = K - J;
        const Int64 skip = diff > 0 ? static_cast<Int64>(diff) : 0;
        c.Skip(static_cast<UInt64>(skip));
        if (!(ok = c.Read(cur))) break;
        c.Write(cur);
        J += static_cast<double>(skip + 1);
        tick(static_cast<Cardinal>(I));
      }
    }
  }
  // Bytes written, header included, are reported even on a short read, in which case the sink
  // keeps its grown size.
  BytesWritten = c.OutPos;
  if (!ok) return TCnvrtResult::ShortRead;
  // Cuts the sink to the written size before the header's size fields are patched.
  Byte* out = Sink.Resize(c.OutPos);
  if (!ApplySizePatch(out, c.OutPos, c.OutPos, static_cast<std::uint32_t>(HdrBytes)))
    return TCnvrtResult::CannotGrow;
  return TCnvrtResult::Ok;
}

}  // namespace

// Zero restores the default round of 1,048,576 frames.
void ConvertSetRoundFramesForTests(UInt64 Frames) { gCnvrtRound = Frames > 0 ? Frames : kCnvrtRound; }

TCnvrtResult ConvertRun(const TCnvrtSpec& Spec, const Byte* Src, UInt64 SrcSize, TCnvrtSink& Sink,
                        UInt64 HdrBytes, UInt64& BytesWritten, const std::function<void(Cardinal)>& Progress,
                        int Threads) {
  // Set first, so an exception leaves the header size as the count. Any standard exception, such
  // as one from growing the sink, reports CannotGrow.
  BytesWritten = HdrBytes;
  try {
    return ConvertFrames(Spec, Src, SrcSize, Sink, HdrBytes, BytesWritten, Progress, Threads);
  } catch (const std::exception&) {
    return TCnvrtResult::CannotGrow;
  }
}
