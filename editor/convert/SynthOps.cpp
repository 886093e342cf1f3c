#include "SynthOps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <future>
#include <memory>
#include <vector>

#include "EqParallel.h"
#include "SafeFileWriter.h"
#include "SampleCodec.h"
#include "Streams.h"
#include "WaveChunkWalk.h"

namespace {
inline Integer Ld(const Byte* p, std::size_t i, int Bytes) {
  return wave::LoadSample(p + i * static_cast<std::size_t>(Bytes), Bytes);
}
inline void St(Byte* p, std::size_t i, int Bytes, Int64 v) {
  wave::StoreSaturated(p + i * static_cast<std::size_t>(Bytes), Bytes, v);
}
inline Int64 OpsRound(Extended v) { return std::llrint(v); }
}  // namespace

Integer SynthFullScale(int Bytes) { return Bytes == 3 ? 8388607 : 32767; }

Integer SynthPeak(const Byte* p, std::size_t n, int Bytes) {
  Integer peak = 0;
  for (std::size_t i = 0; i < n; ++i) peak = std::max(peak, std::abs(Ld(p, i, Bytes)));
  return peak;
}

double SynthNormFactor(Integer Peak, int Bytes) {
  return Peak == 0 ? 0.0 : static_cast<double>(SynthFullScale(Bytes)) / Peak;
}

void SynthNormalise(const Byte* src, Byte* dst, std::size_t n, int Bytes, double Factor) {
  const Extended f = Factor;
  if (Bytes == 2 && n >= (std::size_t{1} << 20)) {
    // Every 16-bit value's result once, by the same expression, then a lookup a sample.
    std::vector<Integer> table(65536);
    for (Integer v = -32768; v <= 32767; ++v)
      table[static_cast<std::size_t>(v + 32768)] = static_cast<Integer>(std::clamp<Int64>(OpsRound(v * f), -32768, 32767));
    const Integer* t = table.data() + 32768;
    for (std::size_t i = 0; i < n; ++i) wave::StoreSample(dst + 2 * i, 2, t[wave::LoadSample(src + 2 * i, 2)]);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) St(dst, i, Bytes, OpsRound(Ld(src, i, Bytes) * f));
}

void SynthDelayedCopy(const Byte* src, std::size_t Count, Byte* dst, std::size_t n, std::size_t Delay,
                      int Bytes) {
  const std::size_t b = static_cast<std::size_t>(Bytes);
  const std::size_t lead = std::min(Delay, n);
  const std::size_t body = std::min(Count, n - lead);
  std::memset(dst, 0, lead * b);
  std::memmove(dst + lead * b, src, body * b);
  std::memset(dst + (lead + body) * b, 0, (n - lead - body) * b);
}

Integer SynthMergePeak(const Byte* a, const Byte* b, std::size_t n, int Bytes) {
  Integer peak = 0;
  for (std::size_t i = 0; i < n; ++i) peak = std::max(peak, std::abs(Ld(a, i, Bytes) + Ld(b, i, Bytes)));
  return peak;
}

void SynthMergeWrite(const Byte* a, const Byte* b, Byte* dst, std::size_t n, int Bytes, Integer Peak) {
  const Extended f = SynthNormFactor(Peak, Bytes);
  if (Bytes == 2 && n >= (std::size_t{1} << 20)) {
    // Every sum's result once by the same expression (no sum lies beyond the peak), then a
    // lookup a sample.
    std::vector<std::int16_t> table(static_cast<std::size_t>(Peak) * 2 + 1);
    for (Integer v = -Peak; v <= Peak; ++v)
      table[static_cast<std::size_t>(v + Peak)] =
          static_cast<std::int16_t>(std::clamp<Int64>(OpsRound(v * f), -32768, 32767));
    const std::int16_t* t = table.data() + Peak;
    for (std::size_t i = 0; i < n; ++i)
      wave::StoreSample(dst + 2 * i, 2, t[wave::LoadSample(a + 2 * i, 2) + wave::LoadSample(b + 2 * i, 2)]);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) St(dst, i, Bytes, OpsRound((Ld(a, i, Bytes) + Ld(b, i, Bytes)) * f));
}

void SynthMergeFronts(const Byte* a, const Byte* b, Byte* dst, std::size_t n, int Bytes) {
  SynthMergeWrite(a, b, dst, n, Bytes, SynthMergePeak(a, b, n, Bytes));
}

Int64 SynthMixPeak(const Byte* a, const Byte* b, std::size_t n, int Bytes) {
  Int64 peak = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Int64 v = Ld(a, i, Bytes) + OpsRound(0.2L * Ld(b, i, Bytes));
    peak = std::max(peak, v < 0 ? -v : v);
  }
  return peak;
}

double SynthMixFactor(Int64 Peak, int Bytes, double Level) {
  // The factor is held as a double, as the dialog's D is.
  return Peak == 0 ? 0.0 : static_cast<double>(static_cast<Extended>(SynthFullScale(Bytes)) / Peak * Level);
}

void SynthMixWrite(const Byte* a, const Byte* b, Byte* dst, std::size_t n, int Bytes, double Factor) {
  const Extended f = Factor;
  for (std::size_t i = 0; i < n; ++i)
    St(dst, i, Bytes, OpsRound((0.2L * Ld(b, i, Bytes) + Ld(a, i, Bytes)) * f));
}

void SynthMixNearFar(const Byte* a, const Byte* b, Byte* dst, std::size_t n, int Bytes, double Level) {
  SynthMixWrite(a, b, dst, n, Bytes, SynthMixFactor(SynthMixPeak(a, b, n, Bytes), Bytes, Level));
}

namespace {
// Every channel holds all n samples: a straight copy, the sample width fixed at compile time.
template <std::size_t B>
void InterleaveWhole(const Byte* const* Chans, int Count, Byte* dst, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    for (int c = 0; c < Count; ++c, dst += B) std::memcpy(dst, Chans[c] + i * B, B);
}
}  // namespace

void SynthInterleave(const Byte* const* Chans, const std::size_t* ChanSamples, int Count, Byte* dst,
                     std::size_t n, int Bytes, int Threads) {
  if (std::all_of(ChanSamples, ChanSamples + Count, [n](std::size_t l) { return l >= n; })) {
    const std::size_t b = static_cast<std::size_t>(Bytes), frame = b * static_cast<std::size_t>(Count);
    if (Threads > 1 && Count <= 8 && n >= (std::size_t{1} << 18)) {
      TEqTaskPool pool(Threads);
      pool.RunSplit(n, std::size_t{1} << 16, [&](std::size_t First, std::size_t End) {
        const Byte* part[8];
        for (int c = 0; c < Count; ++c) part[c] = Chans[c] + First * b;
        const std::size_t lens[8] = {End - First, End - First, End - First, End - First,
                                     End - First, End - First, End - First, End - First};
        SynthInterleave(part, lens, Count, dst + First * frame, End - First, Bytes);
      });
      return;
    }
    if (Bytes == 2)
      InterleaveWhole<2>(Chans, Count, dst, n);
    else
      InterleaveWhole<3>(Chans, Count, dst, n);
    return;
  }
  const std::size_t b = static_cast<std::size_t>(Bytes);
  Byte last[8][3] = {};
  for (std::size_t i = 0; i < n; ++i) {
    for (int c = 0; c < Count; ++c) {
      if (i < ChanSamples[c]) std::memcpy(last[c], Chans[c] + i * b, b);
      std::memcpy(dst, last[c], b);
      dst += b;
    }
  }
}

std::size_t FindFmtChunk(const Byte* Hdr, std::size_t HdrSize) {
  if (HdrSize < 12) return 0;
  const TWavHdrWalk w = WalkWavHeader(Hdr, HdrSize);
  return w.FmtChunkPos >= 12 && w.FmtChunkPos + 36 <= HdrSize ? static_cast<std::size_t>(w.FmtChunkPos) : 0;
}

bool PatchFmtFields(Byte* Hdr, std::size_t HdrSize, Word Channels, DWORD AvgBytes, Word BlockAlign,
                    std::uint32_t Mask) {
  const std::size_t c = FindFmtChunk(Hdr, HdrSize);
  if (c == 0) return false;
  // Offsets from the chunk id: channels 10, byte rate 16, block align 20, mask 28.
  PutLE16(Hdr + c + 10, Channels);
  PutLE32(Hdr + c + 16, AvgBytes);
  PutLE16(Hdr + c + 20, BlockAlign);
  if (Mask != UINT32_MAX) PutLE32(Hdr + c + 28, Mask);
  return true;
}

std::vector<Byte> SynthTempHeader(const Byte* SrcHdr, std::size_t HdrSize, Word FormatTag,
                                  Cardinal SampleRate, Word BitsSample, Word SrcBlockAlign, Word SrcChannels,
                                  Word& BlockAlign) {
  std::vector<Byte> h;
  if (FormatTag == kWaveFormatPcm) {
    BlockAlign = BitsSample == 16 ? 2 : 3;
    const auto ext = MakeExtHeader(1, SampleRate, static_cast<Word>(BlockAlign * 8), 0x1, BitsSample);
    h.assign(ext.begin(), ext.end());
    std::memcpy(h.data(), SrcHdr, 12);  // "RIFF", the source's size, "WAVE"
    PutLE16(h.data() + kHdrOffBitsSample, BitsSample);
  } else if (FormatTag == kWaveFormatExtensible) {
    BlockAlign = SrcChannels ? static_cast<Word>(SrcBlockAlign / SrcChannels) : 0;
    h.assign(SrcHdr, SrcHdr + HdrSize);
    if (!PatchFmtFields(h.data(), h.size(), 1, BlockAlign * SampleRate, BlockAlign, 0x1)) h.clear();
  }
  return h;
}

String SynthCombineFiles(const std::vector<String>& Temps, std::uint32_t HdrSize, int Bytes,
                         const std::function<void(Byte* Hdr, UInt64 Total)>& PatchHeader,
                         const String& OutName, const std::function<void(UInt64 Frames)>& Progress) {
  const std::size_t count = Temps.size(), B = static_cast<std::size_t>(Bytes);
  if (count == 0 || count > 8 || B < 2 || B > 3) return "Invalid File Format";
  std::vector<std::unique_ptr<TFileStream>> in;
  for (const String& t : Temps) in.push_back(std::make_unique<TFileStream>(t, fmOpenRead));
  std::vector<Byte> hdr(HdrSize);
  in[0]->ReadBuffer(hdr.data(), HdrSize);
  for (std::size_t k = 1; k < count; ++k) in[k]->Seek(HdrSize, soBeginning);
  const UInt64 n = static_cast<UInt64>(std::max<Int64>(in[0]->Size() - HdrSize, 0)) / B;
  const UInt64 total = n * B * count + HdrSize;
  PatchHeader(hdr.data(), total);
  SafeFileWriter out;
  if (!out.Begin(OutName) || !out.Write(hdr.data(), HdrSize)) return out.Error();
  constexpr std::size_t kBlock = 65536;
  std::vector<std::vector<Byte>> buf(count, std::vector<Byte>(kBlock * B));
  std::vector<std::array<Byte, 3>> last(count, std::array<Byte, 3>{});
  std::vector<Byte> frames(kBlock * B * count);
  for (UInt64 done = 0; done < n;) {
    const std::size_t m = static_cast<std::size_t>(std::min<UInt64>(kBlock, n - done));
    const Byte* chans[8];
    std::size_t lens[8];
    for (std::size_t k = 0; k < count; ++k) {
      const Int64 got = in[k]->Read(buf[k].data(), static_cast<Int64>(m * B));
      std::size_t have = static_cast<std::size_t>(std::max<Int64>(got, 0)) / B;
      // A shorter temporary repeats the last sample it delivered.
      if (have == 0) {
        std::memcpy(buf[k].data(), last[k].data(), B);
        have = 1;
      }
      std::memcpy(last[k].data(), buf[k].data() + (have - 1) * B, B);
      chans[k] = buf[k].data();
      lens[k] = have;
    }
    SynthInterleave(chans, lens, static_cast<int>(count), frames.data(), m, Bytes);
    if (!out.Write(frames.data(), m * B * count)) return out.Error();
    done += m;
    if (Progress) Progress(done);
  }
  in.clear();
  if (!out.Commit(total)) return out.Error();
  return "";
}

String SynthWriteInterleaved(const Byte* Hdr, std::uint32_t HdrSize, const Byte* const* Chans, int Count,
                             std::size_t n, int Bytes, const String& OutName, int Threads) {
  const std::size_t B = static_cast<std::size_t>(Bytes), frame = B * static_cast<std::size_t>(Count);
  constexpr std::size_t kPage = 4096, kStretch = std::size_t{32} << 20;
  const UInt64 total = UInt64{HdrSize} + UInt64{n} * frame;
  SafeFileWriter out;
  if (!out.Begin(OutName)) return out.Error();
  // Two page-aligned blocks: one stretch is interleaved while the one before it is written (on
  // a thread of its own when there are several). The bytes short of a whole page at the end of
  // a stretch wait at the start of the next.
  TMemoryStream bufs[2];
  Byte* b[2];
  for (int k = 0; k < 2; ++k) {
    bufs[k].SetSizeUninitialized(static_cast<Int64>(kStretch + frame + kPage + HdrSize));
    b[k] = static_cast<Byte*>(bufs[k].Memory());
  }
  std::memcpy(b[0], Hdr, HdrSize);
  std::size_t carry = HdrSize;
  const std::size_t step = kStretch / frame;
  std::vector<std::size_t> lens(static_cast<std::size_t>(Count));
  std::vector<const Byte*> at(static_cast<std::size_t>(Count));
  std::future<bool> writing;
  auto written = [&] { return !writing.valid() || writing.get(); };
  int cur = 0;
  for (std::size_t done = 0; done < n || carry != 0; cur ^= 1) {
    const std::size_t m = std::min(step, n - done);
    for (std::size_t c = 0; c < at.size(); ++c) {
      at[c] = Chans[c] + done * B;
      lens[c] = m;
    }
    SynthInterleave(at.data(), lens.data(), Count, b[cur] + carry, m, Bytes, Threads);
    done += m;
    const std::size_t have = carry + m * frame;
    const std::size_t whole = done == n ? have : have - have % kPage;
    if (!written()) return out.Error();
    carry = have - whole;
    std::memcpy(b[cur ^ 1], b[cur] + whole, carry);
    const Byte* p = b[cur];
    if (Threads > 1 && done < n) {
      writing = std::async(std::launch::async, [&out, p, whole] { return out.Write(p, whole); });
    } else if (!out.Write(p, whole)) {
      return out.Error();
    }
  }
  if (!written()) return out.Error();
  if (!out.Commit(total)) return out.Error();
  return "";
}
