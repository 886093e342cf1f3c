// A 10-minute CD track (45,000 sectors, 105,840,000 bytes) ripped from the virtual drive at the
// default settings (26 sectors per read, 7 overlapping, 1 compared) with the drive starting
// reads up to 1,176 bytes off, written through the safe writer; beside it `cp` of the track's
// WAV file, the same bytes through the same disk. The rip is checked against the track: the
// saved file holds the disc's frames, whatever the drive's jitter.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AspiLink.h"
#include "BenchCheck.h"
#include "BenchWav.h"
#include "CdRipReader.h"
#include "RipWavFile.h"
#include "TestEnv.h"
#include "VirtualDiscFixture.h"

extern char** environ;

namespace {

constexpr std::size_t kTrackSectors = 45000;

struct Disc {
  std::string Dir;
  std::string Track;
  Disc() {
    KvSetUpTestEnvironment();
    Dir = KvMakeTempSubdir("bench_cdrip");
    kvtest::WriteCdFolder(Dir + "/disc", {kTrackSectors});
    Track = Dir + "/disc/Track01.wav";
    setenv("ASPI_VIRTUAL_DISC", (Dir + "/disc").c_str(), 1);
    setenv("ASPI_VIRTUAL_FAULTS", "jitter=1176", 1);
    AspiResetTransport();
    RegisterAspiModule();
    AspiLib.Module = LoadLibrary("WNASPI32.DLL");
    AspiLib.GetASPI32SupportInfo =
        reinterpret_cast<DWORD (*)()>(GetProcAddress(AspiLib.Module, "GetASPI32SupportInfo"));
    AspiLib.SendASPI32Command =
        reinterpret_cast<DWORD (*)(void*)>(GetProcAddress(AspiLib.Module, "SendASPI32Command"));
  }
};

Disc& TheDisc() {
  static Disc d;
  return d;
}

class NoMessages : public TCdMessages {
  void Error(const String&) override {}
  void Information(const String&) override {}
  bool AskWarning(const String&) override { return false; }
  void Beep() override {}
};

void BM_RipTenMinuteTrack(benchmark::State& State) {
  const Disc& disc = TheDisc();
  TCdUnitState unit;
  unit.CDRomTbl.resize(1);
  unit.TrackTbl.resize(1);
  NoMessages quiet;
  TAspiLink link(unit, nullptr);
  TCdDrive drive(link, unit, quiet);
  TRipReader reader(drive, PlatformCdClock());
  const Cardinal d = static_cast<Cardinal>(kTrackSectors - 1) * kCdSector;
  int bitErrors = 0;
  for (auto _ : State) {
    TRipWavFile out;
    Integer block = 0;
    if (!out.Create(disc.Dir + "/ripped.wav", d) || !reader.BeginRip(0, kTrackSectors - 1, block)) {
      State.SkipWithError("could not start the rip");
      break;
    }
    unit.Rip.WrtBuff.assign(static_cast<std::size_t>(block), 0);
    for (int r; (r = reader.ReadAudioBlock(unit.Rip.WrtBuff.data())) != kBlockRangeDone;)
      if (r == kBlockPlaced) out.Write(unit.Rip.WrtBuff.data(), unit.Rip.BlockBytes);
    bitErrors += unit.Rip.BitErrCnt;
    out.Finish(true, d);
    reader.EndRip();
  }
  State.counters["bit_errors"] = bitErrors;
  // Every sector of the track, in order.
  const std::vector<std::uint8_t> track = KvBenchWavData(disc.Track),
                                  ripped = KvBenchWavData(disc.Dir + "/ripped.wav");
  KvBenchExpect(State, "rip", track.size() == kTrackSectors * kCdSector && ripped == track,
                "the ripped file's " + std::to_string(ripped.size()) + " bytes are not the track's");
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * kTrackSectors * kCdSector);
}
BENCHMARK(BM_RipTenMinuteTrack)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CpTenMinuteTrack(benchmark::State& State) {
  const Disc& disc = TheDisc();
  const std::string target = disc.Dir + "/copied.wav";
  for (auto _ : State) {
    char* argv[] = {const_cast<char*>("cp"), const_cast<char*>(disc.Track.c_str()),
                    const_cast<char*>(target.c_str()), nullptr};
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) != 0 || waitpid(pid, &status, 0) < 0 ||
        status != 0) {
      State.SkipWithError("cp failed");
      break;
    }
  }
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * kTrackSectors * kCdSector);
}
BENCHMARK(BM_CpTenMinuteTrack)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

KV_BENCHMARK_MAIN();
