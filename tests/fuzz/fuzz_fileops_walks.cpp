// Fuzzes the merge and combine header reads with what follows them: the overlap merge into a
// small working file of the same format, and the channel-field rewrite of a copied header.
// Whatever the bytes, nothing reads or writes outside them and a rewritten header walks again.
#include <cstdlib>
#include <cstring>
#include <string>

#include "FileOpsChannels.h"
#include "FileOpsMerge.h"
#include "FileOpsWalk.h"
#include "FuzzSeeds.h"
#include "WavBuilder.h"

namespace {

// Aborts, so libFuzzer records the input as failing whenever a property does not hold.
void FfCheck(bool ok) {
  if (!ok) std::abort();
}

void FfMerge(const std::uint8_t* data, std::size_t size, const TWavHdrWalk& w) {
  fileops::TFileOpsHdr h;
  if (fileops::MergeHeaderFrom(w, h) != fileops::TMergeHdr::Ok || h.FormatTag == 0) return;
  // The merge header read must place the data chunk inside the input bytes; the sum is taken in 64
  // bits so a large DataStart plus DataLen cannot wrap.
  FfCheck(std::uint64_t{h.DataStart} + h.DataLen <= size);
  // A working file of 8 frames in the same layout.
  const std::uint32_t hs = 44;
  TMemoryStream wrk;
  // A 44-byte header plus 8 frames, so BlockAlign 4 gives 76 bytes, filled with 0x5A.
  wrk.SetSize(hs + 8 * h.BlockAlign);
  std::memset(wrk.Memory(), 0x5A, static_cast<std::size_t>(wrk.Size()));
  const std::uint32_t frames = h.DataLen / h.BlockAlign;
  // The overlap is at most 8 frames, fewer when the input's data holds fewer whole frames.
  fileops::TMergeJob job{h.BlockAlign, h.ReadType, h.DataStart, h.DataLen, frames < 8 ? frames : 8,
                         true,         true};
  // Reads from the input like a file: fewer than n bytes near the end, and 0 at or past it.
  auto read = [&](std::uint64_t pos, std::uint8_t* dst, std::size_t n) -> std::size_t {
    if (pos >= size) return 0;
    const std::size_t k = n < size - pos ? n : static_cast<std::size_t>(size - pos);
    std::memcpy(dst, data + pos, k);
    return k;
  };
  const auto r = fileops::MergeIntoStream(wrk, hs, job, read, [](const char*) {});
  FfCheck(r == fileops::TMergeResult::Ok);
  // The working file plus the input's data, less the overlapping frames: BlockAlign 4, DataLen 40
  // and overlap 8 give 44 + 32 + 40 - 32 = 84 bytes.
  FfCheck(static_cast<std::uint64_t>(wrk.Size()) ==
          hs + 8ull * h.BlockAlign + h.DataLen - std::uint64_t{job.Overlap} * h.BlockAlign);
}

void FfCombine(const std::uint8_t* data, const TWavHdrWalk& w) {
  fileops::TFileOpsHdr h;
  if (fileops::CombineHeaderFrom(w, h) != fileops::TCombineHdr::Ok) return;
  // The rewritten headers use 3-byte samples for 24-bit input and 2 bytes for every other width.
  const int bytes = h.BitsSample == 24 ? 3 : 2;
  const auto out =
      fileops::CombinedHeader(data, h.DataStart, h.FmtPos, h.FactPos, 3, bytes, h.SampleRate, 0x7, 2);
  FfCheck(out.size() == h.DataStart);
  std::vector<std::uint8_t> file = out;
  // Two frames of three channels after the header, 12 bytes at 16 bits, which the walk below must
  // report as DataSize 6 * bytes.
  file.resize(out.size() + 2 * 3 * bytes);
  const TWavHdrWalk again = WalkWavHeader(file.data(), file.size());
  FfCheck(again.Accepted() && again.Hdr.NumChannels == 3 && again.Hdr.BlockAlign == 3 * bytes &&
          again.ExtHdr.ChanMask == 0x7 && again.Hdr.DataSize == 6u * bytes);
  // The mono rewrite must also keep the header's length.
  const auto mono = fileops::MonoHeader(data, h.DataStart, h.FmtPos, h.SampleRate, bytes, 0x4, 1);
  FfCheck(mono.size() == h.DataStart);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One walk of the input serves both the merge and the combine checks.
  const TWavHdrWalk w = WalkWavHeader(data, size);
  FfMerge(data, size, w);
  FfCombine(data, w);
  return 0;
}

std::vector<std::vector<std::uint8_t>> KvFuzzSeeds() {
  using namespace kvtest;
  std::vector<std::vector<std::uint8_t>> seeds;
  // Each seed is a built WAV holding a ramp sized to the spec's channels and valid bits.
  auto add = [&seeds](WavSpec s, std::size_t frames) {
    s.SetSamples(MakeRamp(frames, s.channels, s.ValidBits()));
    seeds.push_back(BuildWav(s));
  };
  add(WavSpec::Pcm(2, 16), 12);
  add(WavSpec::Pcm(1, 8), 5);
  add(WavSpec::Extensible(1, 16, 0x4), 6);
  add(WavSpec::Extensible(1, 24, 0x8, 48000), 6);
  add(WavSpec::Extensible(2, 24, 0x3), 3);
  WavSpec s = WavSpec::Extensible(1, 16, 0x1);
  // Extra chunks before fmt and after data, which the header walk has to step over.
  s.chunksBeforeFmt.push_back(WavChunk::ListInfo("odd"));
  s.chunksAfterData.push_back(WavChunk::ListInfo("tail"));
  add(s, 4);
  // A 24-bit file with channel mask 0 and no fact chunk.
  s = WavSpec::Extensible(1, 24, 0);
  s.fact = FactPlace::None;
  add(s, 4);
  s = WavSpec::Pcm(2, 16);
  // An fmt chunk longer than the usual sizes.
  s.fmtSize = 60;
  add(s, 2);
  return seeds;
}
