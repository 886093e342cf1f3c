// The file-level commands' hot paths on a 10-minute 44.1 kHz input (2 s in a smoke run):
// split in two, abrupt merge, six-channel 24-bit separate and combine in both modes, each
// beside `cp` of the input (separate and combine also beside `cp` and an fsync of the copy,
// as durable as their outputs); the silence scan beside SoX `stats` on the same stereo file.
// All measured in the same run; each checks the files or stream it made, or the segments found.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchCheck.h"
#include "BenchPeer.h"
#include "BenchSmoke.h"
#include "FileOpsChannels.h"
#include "FileOpsMerge.h"
#include "FileOpsNames.h"
#include "FileOpsSilence.h"
#include "SafeFileWriter.h"
#include "TestEnv.h"
#include "WavBuilder.h"

namespace {

// The two generated inputs, built once and shared by every benchmark: the folder, each file's path
// and bytes, and where the six-channel header puts its format chunk and first sample.
struct TBfInput {
  std::string dir, stereo, six;
  std::vector<std::uint8_t> stereoBytes, sixBytes;
  kvtest::BuiltWavLayout sixLay;
};

// The function-local static writes both files on the first call, so the first benchmark to run
// pays for them and every later call returns the same paths and bytes.
const TBfInput& Input() {
  static TBfInput in = [] {
    KvSetUpTestEnvironment();
    TBfInput i;
    i.dir = KvMakeTempSubdir("bench_editfiles");
    // 26,460,000 frames for ten minutes, 88,200 in the 2-second smoke run.
    const std::size_t frames = 44100u * KvBenchSeconds(600);
    // Sound with a 2-second silence every 30 seconds, so the scan cuts and writes nothing.
    kvtest::WavSpec s = kvtest::WavSpec::Pcm(2, 16);
    s.data.resize(frames * 4);
    for (std::size_t f = 0; f < frames; ++f) {
      // Seconds 28 and 29 of every 30 are zero in both channels; every other frame carries a
      // pseudo-random value with bit 0x400 set, so no sound sample is zero.
      const bool quiet = (f / 44100) % 30 >= 28;
      const auto v =
          static_cast<std::int16_t>(quiet ? 0 : (static_cast<std::int32_t>(f * 2654435761u >> 16) | 0x400));
      std::memcpy(&s.data[f * 4], &v, 2);
      std::memcpy(&s.data[f * 4 + 2], &v, 2);
    }
    i.stereoBytes = kvtest::BuildWav(s);
    i.stereo = i.dir + "/stereo.wav";
    kvtest::WriteFile(i.stereo, i.stereoBytes);
    kvtest::WavSpec six = kvtest::WavSpec::Extensible(6, 24, 0x3F);
    // Six channels of three bytes make an 18-byte frame, the divisor SixJob uses too.
    six.data.resize(frames * 18);
    for (std::size_t b = 0; b < six.data.size(); ++b)
      six.data[b] = static_cast<std::uint8_t>(b * 2654435761u >> 24);
    // sixLay records the built header's layout, which SixJob reads instead of assuming the 44-byte
    // header the stereo benchmarks use.
    i.sixBytes = kvtest::BuildWav(six, &i.sixLay);
    i.six = i.dir + "/six.wav";
    kvtest::WriteFile(i.six, i.sixBytes);
    return i;
  }();
  return in;
}

// Copies Src to one fixed path each iteration; the byte count comes from reading Src back after
// the loop.
void BfPeerCp(benchmark::State& st, const std::string& Src) {
  const std::string dst = Input().dir + "/cp.wav";
  for (auto _ : st) KvSpawnPeer({"cp", Src, dst});
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) *
                       static_cast<std::int64_t>(kvtest::ReadFile(Src).size()));
}

void BM_PeerCpStereo(benchmark::State& st) { BfPeerCp(st, Input().stereo); }
void BM_PeerCpSix(benchmark::State& st) { BfPeerCp(st, Input().six); }

// cp of the six-channel file and an fsync of the copy: the same bytes made as durable as the
// safe writer makes separate's and combine's outputs.
void BM_PeerCpSyncSix(benchmark::State& st) {
  const std::string dst = Input().dir + "/cpsync.wav";
  for (auto _ : st) {
    KvSpawnPeer({"cp", Input().six, dst});
    // Opened only to fsync the copy; a failed open or fsync skips the run, and the descriptor is
    // closed whenever it opened.
    const int fd = ::open(dst.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) st.SkipWithError("cp + fsync failed");
    if (fd >= 0) ::close(fd);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) *
                       static_cast<std::int64_t>(Input().sixBytes.size()));
}

void BM_SplitInTwo(benchmark::State& st) {
  const auto& b = Input().stereoBytes;
  // Half the data rounded down to whole 4-byte frames: the smoke run's 352,800 data bytes give
  // 176,400, 44,100 frames each; with 3 frames, part 1 gets 1 and part 2 gets 2.
  const std::size_t split = 44 + (b.size() - 44) / 8 * 4;
  // The expected bytes of a part, built the way the timed loop writes it, for the check after the
  // loop.
  auto part = [&](int Part) {
    const std::size_t from = Part == 0 ? 44 : split, to = Part == 0 ? split : b.size();
    std::vector<std::uint8_t> file(b.begin(), b.begin() + 44);
    ApplySizePatch(file.data(), 44, 44 + to - from, 44);
    file.insert(file.end(), b.begin() + static_cast<std::ptrdiff_t>(from),
                b.begin() + static_cast<std::ptrdiff_t>(to));
    return file;
  };
  auto name = [](int Part) { return Input().dir + (Part == 0 ? "/p1.wav" : "/p2.wav"); };
  for (auto _ : st) {
    for (int p = 0; p < 2; ++p) {
      const std::size_t from = p == 0 ? 44 : split, to = p == 0 ? split : b.size();
      std::vector<std::uint8_t> hdr(b.begin(), b.begin() + 44);
      ApplySizePatch(hdr.data(), 44, 44 + to - from, 44);
      // Each part goes through Begin, two Writes and Commit in that order, Commit given the part's
      // whole length.
      SafeFileWriter w;
      w.Begin(name(p));
      w.Write(hdr.data(), 44);
      w.Write(b.data() + from, to - from);
      w.Commit(44 + to - from);
    }
  }
  // Each part: the input's header with its sizes, then its half of the frames.
  for (int p = 0; p < 2; ++p)
    KvBenchExpect(st, "split in two", kvtest::ReadFile(name(p)) == part(p),
                  "part " + std::to_string(p + 1) + " differs from its half of the input");
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(b.size()));
}

void BM_MergeAbrupt(benchmark::State& st) {
  const auto& b = Input().stereoBytes;
  const int fd = ::open(Input().stereo.c_str(), O_RDONLY);
  // Reads n bytes at pos with pread, looping over short reads; it stops early at end of file or on
  // an error and returns how many bytes it got.
  auto read = [fd](std::uint64_t pos, std::uint8_t* dst, std::size_t n) -> std::size_t {
    std::size_t done = 0;
    while (done < n) {
      const ssize_t k = ::pread(fd, dst + done, n - done, static_cast<off_t>(pos + done));
      if (k <= 0) break;
      done += static_cast<std::size_t>(k);
    }
    return done;
  };
  fileops::TMergeJob job{4, S16, 44, static_cast<std::uint32_t>(b.size() - 44), 0, false, false};
  std::unique_ptr<TMemoryStream> wrk;
  for (auto _ : st) {
    st.PauseTiming();
    // Rebuilt as a copy of the input outside the timed part, since the merge grows the stream and
    // each run must start from the input alone.
    wrk = std::make_unique<TMemoryStream>();
    wrk->SetSizeUninitialized(static_cast<Int64>(b.size()));
    std::memcpy(wrk->Memory(), b.data(), b.size());
    st.ResumeTiming();
    // The merge reads from the same input's descriptor through read; the last callback ignores the
    // text it gets.
    fileops::MergeIntoStream(*wrk, 44, job, read, [](const char*) {});
    benchmark::DoNotOptimize(wrk->Memory());
  }
  ::close(fd);
  // The file merged into itself: the whole input, then its frames once more.
  const auto* m = static_cast<const std::uint8_t*>(wrk ? wrk->Memory() : nullptr);
  // 2 × size − 44: the smoke input's 352,844 bytes merge to 705,644, its header once and its
  // frames twice.
  KvBenchExpect(st, "merge",
                wrk && wrk->Size() == static_cast<Int64>(2 * b.size() - 44) &&
                    std::memcmp(m, b.data(), b.size()) == 0 &&
                    std::memcmp(m + b.size(), b.data() + 44, b.size() - 44) == 0,
                "the merged stream is not the input followed by its frames");
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(b.size()));
}

fileops::TSeparateJob SixJob(bool FileMode) {
  const TBfInput& in = Input();
  fileops::TSeparateJob j;
  j.Header = in.sixBytes.data();
  j.HdrSize = static_cast<std::uint32_t>(in.sixLay.firstSample);
  j.FmtPos = in.sixLay.fmtOffset;
  j.Data = in.sixBytes.data() + j.HdrSize;
  j.Frames = (in.sixBytes.size() - j.HdrSize) / 18;
  j.Channels = 6;
  j.Bytes = 3;
  j.SampleRate = 44100;
  TExtensChansArray used, ext;
  // The same mask the file was built with; the packed table gives one output name per channel.
  BuildChanTable(0x3F, used);
  PackChanTable(used, ext);
  j.Names = fileops::SeparateOutputNames(in.six, ext, 6);
  for (const auto& n : j.Names) j.Masks.push_back(fileops::ChanFilePrefix(n));
  j.FileMode = FileMode;
  return j;
}

void BM_Separate(benchmark::State& st) {
  const fileops::TSeparateJob j = SixJob(st.range(0) != 0);
  bool ok = true;
  for (auto _ : st) ok = fileops::WriteSeparated(j).Ok && ok;
  // The seed differs on a failure and each output's sum is folded in name order with ×31, so any
  // change in an output's bytes or in their order changes the checksum.
  std::uint64_t sum = ok ? 0 : 1;
  for (const std::string& n : j.Names) sum = sum * 31 + KvBenchFileSum(n);
  KvBenchCheckSum(st, "separate", sum);
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) *
                       static_cast<std::int64_t>(Input().sixBytes.size()));
}

void BM_Combine(benchmark::State& st) {
  // The separated files are written once, untimed, and every iteration combines the same six.
  const fileops::TSeparateJob s = SixJob(false);
  fileops::WriteSeparated(s);
  fileops::TCombineJob j;
  for (const auto& n : s.Names) {
    fileops::TCombineInput in{n, {}};
    fileops::ReadCombineHeader(n, in.Hdr);
    j.Inputs.push_back(in);
  }
  // The combined header is made from the first separated file's own bytes, at the chunk positions
  // ReadCombineHeader found in it.
  const auto first = kvtest::ReadFile(s.Names[0]);
  const auto& h = j.Inputs[0].Hdr;
  j.Frames = s.Frames;
  j.Bytes = 3;
  j.Header =
      fileops::CombinedHeader(first.data(), h.DataStart, h.FmtPos, h.FactPos, 6, 3, 44100, 0x3F, j.Frames);
  j.OutPath = Input().dir + "/combined.wav";
  j.FileMode = st.range(0) != 0;
  bool ok = true;
  for (auto _ : st) ok = fileops::WriteCombined(j).Ok && ok;
  KvBenchCheckSum(st, "combine", ok ? KvBenchFileSum(j.OutPath) : 0);
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) *
                       static_cast<std::int64_t>(Input().sixBytes.size()));
}

void BM_SilenceScan(benchmark::State& st) {
  const auto& b = Input().stereoBytes;
  fileops::TSilenceParams p;
  p.ReadType = S16;
  p.BlockAlign = 4;
  p.HdrSize = 44;
  p.Threshold = 200;
  // One second of frames, half of each 2-second silence.
  p.MinFrames = 44100;
  std::uint32_t segments = 0;
  std::vector<std::uint64_t> bounds;  // each segment's first and last offset, of the last run
  for (auto _ : st) {
    bounds.clear();
    const std::uint32_t n = fileops::ScanTracks(b.data(), b.size(), p,
                                                [&](std::uint64_t First, std::uint64_t Last, std::uint32_t) {
                                                  bounds.push_back(First);
                                                  bounds.push_back(Last);
                                                })
                                .Segments;
    benchmark::DoNotOptimize(n);
    segments = n;
  }
  st.counters["segments"] = segments;
  // A cut at the middle frame of every 2-second silence that sound follows (at 28 s of every
  // 30), the segments running from the first frame to the last; none when nothing is cut.
  const std::uint64_t frames = (b.size() - 44) / 4, cuts = (frames / 44100 - 1) / 30;
  // In the smoke run cuts is (2 − 1) / 30 = 0; otherwise the first segment starts at offset 44 and
  // the last at the last frame's offset, size − 4.
  bool ok = cuts == 0 ? segments == 0 && bounds.empty()
                      : segments == cuts + 1 && bounds.size() == 2 * segments && bounds.front() == 44 &&
                            bounds.back() == b.size() - 4;
  // Cut k is the frame starting at second k × 30 − 1, both the last frame of segment k and the
  // first of segment k + 1; for ten minutes cuts = 599 / 30 = 19 and the first cut is at 44 + 29 ×
  // 176,400 = 5,115,644.
  for (std::uint64_t k = 1; ok && k <= cuts; ++k)
    ok = bounds[2 * k - 1] == bounds[2 * k] && bounds[2 * k] == 44 + (k * 30 - 1) * 44100 * 4;
  KvBenchExpect(st, "silence scan", ok,
                "found " + std::to_string(segments) + " segments, not " + std::to_string(cuts + 1) +
                    " cut in the silences");
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(b.size()));
}

void BM_PeerSoxStats(benchmark::State& st) {
  for (auto _ : st) KvSpawnPeer({"sox", Input().stereo, "-n", "stats"});
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) *
                       static_cast<std::int64_t>(Input().stereoBytes.size()));
}

}  // namespace

// Each peer is registered beside the command it is measured against; the argument of Separate and
// Combine sets FileMode.
BENCHMARK(BM_PeerCpStereo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SplitInTwo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeAbrupt)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PeerCpSix)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PeerCpSyncSix)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Separate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Combine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SilenceScan)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PeerSoxStats)->Unit(benchmark::kMillisecond)->UseRealTime();
KV_BENCHMARK_MAIN();
