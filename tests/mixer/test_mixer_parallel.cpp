// The mixer's passes and fades on several cores against the same runs on one core: the bytes,
// every stream's position, the peak and the progress calls, in memory and file mode, on every
// layout, and when a stream fails part way.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MxrPasses.h"
#include "MxrTestFormats.h"
#include "TestEnv.h"

namespace {

// A memory stream that moves no byte past ReadLimit when read or past WriteLimit when written.
class MqLimited : public TStream {
 public:
  MqLimited(Int64 ReadLimit, Int64 WriteLimit) : FRead(ReadLimit), FWrite(WriteLimit) {}
  Int64 Read(void* Buffer, Int64 Count) override {
    return M.Read(Buffer, std::max<Int64>(0, std::min(Count, FRead - M.Position())));
  }
  Int64 Write(const void* Buffer, Int64 Count) override {
    return M.Write(Buffer, std::max<Int64>(0, std::min(Count, FWrite - M.Position())));
  }
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override { return M.Seek(Offset, Origin); }
  using TStream::Seek;
  Int64 Size() override { return M.Size(); }
  void SetSize(Int64 NewSize) override { M.SetSize(NewSize); }
  // The bytes it starts with, whatever the write limit.
  void Fill(const std::vector<std::uint8_t>& Bytes) {
    if (!Bytes.empty()) M.WriteBuffer(Bytes.data(), static_cast<Int64>(Bytes.size()));
  }

 private:
  TMemoryStream M;
  Int64 FRead, FWrite;
};

TMxrFormat MqFormat(TReadType Rd, int NumChn) {
  TMxrFormat f = MxrStereo16();
  const int b = MxrSampleBytes(Rd);
  f.RdType = Rd;
  f.NumChn = static_cast<std::uint16_t>(NumChn);
  f.BlockAlign = static_cast<std::uint16_t>(NumChn * b);
  f.BitSample = static_cast<std::uint16_t>(8 * b);
  f.HdrSize = Rd >= MC16 ? 80 : 44;
  return f;
}

std::vector<std::uint8_t> MqNoise(std::size_t N, std::uint32_t Seed) {
  std::vector<std::uint8_t> b(N);
  for (auto& x : b) {
    Seed = Seed * 1664525u + 1013904223u;
    x = static_cast<std::uint8_t>(Seed >> 24);
  }
  return b;
}

// Which stream fails, and where (a byte limit on its reads or its writes).
enum class MqKind { Memory, Files, Limited };
struct MqFault {
  int Stream = -1;  // 0 the output, 1..3 the lanes, 4 the intermediate
  Int64 ReadLimit = INT64_MAX, WriteLimit = INT64_MAX;
};

struct MqStreams {
  MqStreams(MqKind Kind, const MqFault& Fault)
      : K(Kind), F(Fault), Dir(Kind == MqKind::Files ? KvMakeTempSubdir("mxrpar") : "") {}
  std::unique_ptr<TStream> Make(int Index, const std::vector<std::uint8_t>& Bytes) {
    std::unique_ptr<TStream> s;
    if (K == MqKind::Files)
      s = std::make_unique<TFileStream>(Dir + "/" + std::to_string(Index), fmCreate);
    else if (K == MqKind::Limited && F.Stream == Index)
      s = std::make_unique<MqLimited>(F.ReadLimit, F.WriteLimit);
    else
      s = std::make_unique<TMemoryStream>();
    if (auto* l = dynamic_cast<MqLimited*>(s.get()))
      l->Fill(Bytes);
    else if (!Bytes.empty())
      s->WriteBuffer(Bytes.data(), static_cast<Int64>(Bytes.size()));
    s->SetPosition(0);
    return s;
  }
  MqKind K;
  MqFault F;
  std::string Dir;
};

std::vector<std::uint8_t> MqAll(TStream& S) {
  const Int64 pos = S.Position();
  std::vector<std::uint8_t> b(static_cast<std::size_t>(S.Size()));
  S.SetPosition(0);
  if (!b.empty()) S.Read(b.data(), static_cast<Int64>(b.size()));
  S.SetPosition(pos);
  return b;
}

// Everything a run leaves behind.
struct MqState {
  TMxrPassResult Sum = TMxrPassResult::Ok, Balance = TMxrPassResult::Ok;
  std::int32_t Peak = 0;
  std::vector<std::int32_t> Progress;
  std::vector<std::vector<std::uint8_t>> Bytes;
  std::vector<Int64> Positions;
  bool operator==(const MqState&) const = default;
};

// Apply Mix of three lanes (one over the whole output, one with only its first channel mixed
// from frame 1,234, one cut by the output's end) over Frames frames of noise.
MqState MqApplyMix(const TMxrFormat& F, std::uint32_t Frames, MqKind Kind, const MqFault& Fault,
                   int Threads) {
  MqStreams st(Kind, Fault);
  const std::size_t ba = F.BlockAlign;
  auto outBytes = MqNoise(F.HdrSize + Frames * ba, 1);
  std::unique_ptr<TStream> s[5];
  s[0] = st.Make(0, outBytes);
  s[1] = st.Make(1, MqNoise(Frames * ba, 2));
  s[2] = st.Make(2, MqNoise(Frames / 2 * ba, 3));
  s[3] = st.Make(3, MqNoise(2000 * ba, 4));
  s[4] = st.Make(4, {});
  std::array<std::uint8_t, 8> all{};
  all.fill(kMxrMixChan);
  std::array<std::uint8_t, 8> first{kMxrMixChan};
  std::vector<TMxrPassLane> lanes{{s[1].get(), 1, Frames + 1, all},
                                  {s[2].get(), 1234, 1234 + Frames / 2, first},
                                  {s[3].get(), Frames - 700, Frames + 1300, all}};
  MqState r;
  auto progress = [&](std::int32_t smp) { r.Progress.push_back(smp); };
  s[0]->SetPosition(F.HdrSize);
  r.Sum = MxrSumPass(*s[0], F, Frames, 1, lanes, *s[4], r.Peak, progress, Threads);
  if (r.Sum == TMxrPassResult::Ok) {
    s[0]->SetPosition(F.HdrSize);
    s[4]->SetPosition(0);
    r.Balance = MxrBalancePass(*s[4], F, Frames, r.Peak, *s[0], progress, Threads);
  }
  for (auto& x : s) {
    r.Bytes.push_back(MqAll(*x));
    r.Positions.push_back(x->Position());
  }
  return r;
}

struct MqLayout {
  TReadType Rd;
  int NumChn;
};
const MqLayout kMqLayouts[] = {{M8, 1}, {S8, 2}, {M16, 1}, {S16, 2}, {MC16, 6}, {MC24, 8}};

TEST(MixerParallel, ApplyMixOnAllCoresMatchesOneCoreOnEveryLayout) {
  for (const MqLayout& l : kMqLayouts) {
    const TMxrFormat f = MqFormat(l.Rd, l.NumChn);
    // The 8-channel 24-bit output takes two rounds through scratch in file mode.
    const std::uint32_t frames = l.Rd == MC24 ? 140500 : 20500;
    for (MqKind k : {MqKind::Memory, MqKind::Files}) {
      const MqState one = MqApplyMix(f, frames, k, {}, 1);
      const MqState many = MqApplyMix(f, frames, k, {}, 4);
      EXPECT_EQ(one.Sum, TMxrPassResult::Ok);
      EXPECT_EQ(one.Balance, TMxrPassResult::Ok);
      EXPECT_EQ(one.Progress.size(), 2 * ((frames + 999) / 1000));
      EXPECT_TRUE(one == many) << "layout " << l.Rd << " files " << (k == MqKind::Files);
    }
  }
}

TEST(MixerParallel, AStreamFailingPartWayLeavesTheSameState) {
  const TMxrFormat f = MqFormat(MC24, 8);
  const std::uint32_t frames = 140500;
  const Int64 ba = f.BlockAlign;
  const struct {
    const char* what;
    MqFault fault;
  } cases[] = {
      {"lane read short in round two", {1, 137 * 1000 * ba + 5, INT64_MAX}},
      {"cut lane read short", {3, 500 * ba + 2, INT64_MAX}},
      {"output read short", {0, f.HdrSize + 2500 * ba + 1, INT64_MAX}},
      {"intermediate write short", {4, INT64_MAX, 135 * 1000 * 32 + 7}},
      {"intermediate read short in pass two", {4, 70 * 1000 * 32 + 3, INT64_MAX}},
      {"output write short in pass two", {0, INT64_MAX, f.HdrSize + 99 * 1000 * ba + 2}},
  };
  for (const auto& c : cases) {
    const MqState one = MqApplyMix(f, frames, MqKind::Limited, c.fault, 1);
    const MqState many = MqApplyMix(f, frames, MqKind::Limited, c.fault, 4);
    EXPECT_TRUE(one.Sum != TMxrPassResult::Ok || one.Balance != TMxrPassResult::Ok) << c.what;
    EXPECT_TRUE(one == many) << c.what;
  }
}

// A whole-lane fade in then out over Frames frames of noise.
struct MqFade {
  TMxrPassResult In = TMxrPassResult::Ok, Out = TMxrPassResult::Ok;
  std::vector<std::uint8_t> Bytes;
  Int64 Position = 0;
  bool operator==(const MqFade&) const = default;
};

MqFade MqRunFade(const TMxrFormat& F, std::uint32_t Frames, MqKind Kind, const MqFault& Fault, int Threads) {
  MqStreams st(Kind, Fault);
  auto lane = st.Make(1, MqNoise(std::size_t{Frames} * F.BlockAlign, 9));
  MqFade r;
  r.In = MxrFadeInStream(*lane, F, Frames - 10, Threads);
  r.Out = MxrFadeOutStream(*lane, F, Frames / 2 + 3, Threads);
  r.Bytes = MqAll(*lane);
  r.Position = lane->Position();
  return r;
}

TEST(MixerParallel, FadesOnAllCoresMatchOneCore) {
  for (const MqLayout& l : kMqLayouts) {
    const TMxrFormat f = MqFormat(l.Rd, l.NumChn);
    const std::uint32_t frames = l.Rd == MC24 ? 120000 : 30000;
    for (MqKind k : {MqKind::Memory, MqKind::Files})
      EXPECT_TRUE(MqRunFade(f, frames, k, {}, 1) == MqRunFade(f, frames, k, {}, 4))
          << "layout " << l.Rd << " files " << (k == MqKind::Files);
  }
  // A lane that cannot be read or written whole.
  const TMxrFormat f = MqFormat(MC24, 8);
  for (const MqFault& fault :
       {MqFault{1, 50000 * 24 + 11, INT64_MAX}, MqFault{1, INT64_MAX, 61000 * 24 + 5}}) {
    const MqFade one = MqRunFade(f, 120000, MqKind::Limited, fault, 1);
    EXPECT_NE(one.In, TMxrPassResult::Ok);
    EXPECT_TRUE(one == MqRunFade(f, 120000, MqKind::Limited, fault, 4));
  }
}

}  // namespace
