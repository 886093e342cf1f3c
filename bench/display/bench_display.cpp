// The display's work on a one-hour 44.1 kHz stereo 16-bit file held in memory: building the
// overview image (GetWaveImageData's computation) and reading both traces of one edit frame.
// The image is checked by checksum and by its columns, the traces against the frames read.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "BenchCheck.h"
#include "BenchSmoke.h"
#include "WavHeaderWalk.h"
#include "WaveDisplayModel.h"

namespace {

const Cardinal kFrames = 44100u * KvBenchSeconds(3600);

struct OneHour {
  std::vector<Byte> bytes;
  TDisplayFile file;
};

const OneHour& File() {
  static const OneHour f = [] {
    OneHour h;
    const auto hdr = MakePcmHeader(2, 44100, 16);
    const std::uint64_t total = kPcmHdrSize + std::uint64_t{kFrames} * 4;
    h.bytes.resize(total);
    std::copy(hdr.begin(), hdr.end(), h.bytes.begin());
    ApplySizePatch(h.bytes.data(), kPcmHdrSize, total, kPcmHdrSize);
    std::uint32_t s = 1;
    for (std::uint64_t i = kPcmHdrSize; i < total; i += 2) {
      s = s * 1664525u + 1013904223u;
      PutLE16(h.bytes.data() + i, static_cast<Word>(s >> 16));
    }
    const TWavHdrWalk w = WalkWavHeader(h.bytes.data(), h.bytes.size());
    h.file = TDisplayFile::From(w.Hdr);
    return h;
  }();
  return f;
}

// The overview box of the default window (527 columns) and of a wide one (1,279).
void BM_GetWaveImageData(benchmark::State& st) {
  const OneHour& f = File();
  std::array<Integer, kImageArrayLen> image{};
  const int width = static_cast<int>(st.range(0));
  bool made = false;
  for (auto _ : st) {
    const bool m = ComputeWaveImage(f.bytes.data(), f.bytes.size(), f.file, width, 39, image);
    benchmark::DoNotOptimize(m);
    made = m;
    benchmark::ClobberMemory();
  }
  // An entry for the first frame and one for each column after it (a column or two more where
  // the frames do not divide evenly), nearly all off the centre line for this loud noise.
  const std::string job = "overview image, " + std::to_string(width) + " columns";
  const auto filled = image.begin() + std::min(width + 2, kImageArrayLen);
  const auto used = std::count_if(image.begin(), filled, [](Integer v) { return v != 0; });
  if (KvBenchExpect(
          st, job,
          made && used > width * 3 / 4 && std::all_of(filled, image.end(), [](Integer v) { return v == 0; }),
          "the image does not fill its columns"))
    KvBenchCheckSum(st, job, KvBenchSumOf(image.data(), sizeof image));
}
BENCHMARK(BM_GetWaveImageData)->Arg(527)->Arg(1279);

// Both traces of one edit frame of a 1,000-column view, in the middle of the file.
void BM_EditFrameTraces(benchmark::State& st) {
  const OneHour& f = File();
  const Integer zoom = static_cast<Integer>(st.range(0));
  const int width = 1000;
  const Integer pos = ScrollbarMaxFor(f.file, zoom, width) / 2 + 1;
  TTrace top, bottom;
  for (auto _ : st) {
    const TEditFrameLayout l = LayoutEditFrame(f.file, zoom, width, 171, pos);
    ReadTrace(f.bytes.data(), f.bytes.size(), f.file, l, 0, top);
    ReadTrace(f.bytes.data(), f.bytes.size(), f.file, l, 1, bottom);
    benchmark::DoNotOptimize(top.Y.data());
    benchmark::DoNotOptimize(bottom.Y.data());
  }
  // Every drawn column holds the sample of its frame, in each channel.
  const TEditFrameLayout l = LayoutEditFrame(f.file, zoom, width, 171, pos);
  bool ok = l.Drawn > 0 && top.Sample.size() >= static_cast<std::size_t>(l.Drawn) &&
            bottom.Sample.size() >= static_cast<std::size_t>(l.Drawn);
  for (int x = 0; ok && x < l.Drawn; ++x) {
    const Byte* frame = f.bytes.data() + l.ColumnOffset(x);
    ok = top.Sample[x] == static_cast<SmallInt>(GetLE16(frame)) &&
         bottom.Sample[x] == static_cast<SmallInt>(GetLE16(frame + 2));
  }
  KvBenchExpect(st, "edit frame traces", ok, "a column differs from its frame's samples");
}
BENCHMARK(BM_EditFrameTraces)->Arg(1)->Arg(kFrames / 1000);

}  // namespace

KV_BENCHMARK_MAIN();
