// Fuzzes the wave header walk: whatever the bytes, it must neither read outside them nor
// accept a header that would make later code divide by zero or load past the end.
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzSeeds.h"
#include "WavBuilder.h"
#include "WaveSpeakers.h"
#include "WavHeaderWalk.h"

namespace {

void FwCheck(bool ok) {
  if (!ok) std::abort();
}

std::vector<std::uint8_t> FwHex(const std::string& hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TWavHdrWalk w = WalkWavHeader(data, size);
  WavHdrMessage(w.Result);
  if (!w.Accepted()) return 0;
  const TWavFileHdr& h = w.Hdr;
  FwCheck(h.BlockAlign != 0 && h.SampleRate != 0);
  FwCheck(h.NumChannels >= 1 && h.NumChannels <= kMaxExtChannels);
  FwCheck(h.HdrSize >= 44 && h.HdrSize <= size);
  FwCheck(w.LoadSize() <= size);
  FwCheck(!w.DataClamped || h.DataSize % h.BlockAlign == 0);
  TReadType rt;
  FwCheck(ReadTypeFor(h.FormatTag, h.NumChannels, h.BitsSample, rt) && rt == h.ReadType);
  if (h.FormatTag == kWaveFormatExtensible) FwCheck(h.BlockAlign == h.BitsSample / 8 * h.NumChannels);
  TExtensChansArray used, ext;
  FwCheck(BuildChanTable(w.ExtHdr.ChanMask, used) == PackChanTable(used, ext));

  // What the editor keeps (header and data only), patched as a writer would, reads again.
  std::vector<std::uint8_t> kept(data, data + w.LoadSize());
  FwCheck(ApplySizePatch(kept.data(), kept.size(), kept.size(), h.HdrSize));
  WalkWavHeader(kept.data(), kept.size());
  return 0;
}

std::vector<std::vector<std::uint8_t>> KvFuzzSeeds() {
  using namespace kvtest;
  std::vector<std::vector<std::uint8_t>> seeds;
  auto add = [&seeds](WavSpec s, std::size_t frames) {
    if (s.bits % 8 == 0 && s.bits && s.bits <= 32)
      s.SetSamples(MakeRamp(frames, s.channels ? s.channels : 1, s.ValidBits() ? s.ValidBits() : 8));
    seeds.push_back(BuildWav(s));
  };
  for (std::uint16_t ch : {1, 2, 3})
    for (std::uint16_t bits : {8, 16, 24}) add(WavSpec::Pcm(ch, bits), 8);
  for (std::uint16_t ch : {1, 2, 6, 18, 19})
    for (std::uint16_t bits : {16, 24, 32}) add(WavSpec::Extensible(ch, bits), 4);
  add(WavSpec::Extensible(2, 24, 3, 48000, 20), 4);
  add(WavSpec::Extensible(4, 16, 3), 4);
  WavSpec s = WavSpec::Pcm(2, 16);
  s.fmtSize = 18;
  s.chunksBeforeData.push_back(WavChunk::ListInfo("seed"));
  s.chunksAfterData.push_back(WavChunk::Filler("JUNK", 9));
  add(s, 5);
  s = WavSpec::Extensible(2, 16);
  s.fact = FactPlace::None;
  s.chunksAfterFmt.push_back(WavChunk{"bext", {1, 2, 3}, false});
  s.dataSizeField = 0xFFFFFFFFu;
  add(s, 3);
  s = WavSpec::Extensible(2, 16);
  s.fact = FactPlace::AfterData;
  s.padData = false;
  add(s, 3);
  s = WavSpec::Pcm(1, 8);
  s.chunksBeforeFmt.push_back(WavChunk::Filler("JUNK", 70000));
  add(s, 3);
  // Regression rows (hex) for inputs that once failed go here.
  for (const char* hex : {"52494646"}) seeds.push_back(FwHex(hex));
  return seeds;
}
