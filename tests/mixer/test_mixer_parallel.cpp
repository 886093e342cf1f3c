// The mixer's passes and fades on several cores against the same runs on one core: the bytes,
// every stream's position, the peak and the progress calls, in memory and file mode, on every
// layout, and when a stream fails part way.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "MxrPassRounds.h"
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
  TMemoryStream& Held() { return M; }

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

// The bytes S holds: where they lie in memory, else read into Copy.
std::string_view MqBytes(TStream& S, std::vector<std::uint8_t>& Copy) {
  auto* m = dynamic_cast<TMemoryStream*>(&S);
  if (auto* l = dynamic_cast<MqLimited*>(&S)) m = &l->Held();
  if (m == nullptr) {
    Copy = MqAll(S);
    return {reinterpret_cast<const char*>(Copy.data()), Copy.size()};
  }
  return {static_cast<const char*>(m->Memory()), static_cast<std::size_t>(m->Size())};
}

// The noise a run's streams start with: the output's, then each lane's. Made once for the
// runs compared: each run's streams take copies.
struct MqInputs {
  MqInputs(const TMxrFormat& F, std::uint32_t Frames)
      : Out(MqNoise(F.HdrSize + std::size_t{Frames} * F.BlockAlign, 1)),
        Lanes{MqNoise(std::size_t{Frames} * F.BlockAlign, 2),
              MqNoise(std::size_t{Frames} / 2 * F.BlockAlign, 3),
              MqNoise(std::size_t{2000} * F.BlockAlign, 4)} {}
  std::vector<std::uint8_t> Out, Lanes[3];
};

// Everything a run leaves behind: its results, and its streams (0 the output, 1..3 the lanes,
// 4 the intermediate) kept to compare.
struct MqRun {
  MqRun(MqKind Kind, const MqFault& Fault) : St(Kind, Fault) {}
  MqStreams St;
  std::unique_ptr<TStream> S[5];
  TMxrPassResult Sum = TMxrPassResult::Ok, Balance = TMxrPassResult::Ok;
  std::int32_t Peak = 0;
  std::vector<std::int32_t> Progress;
};

// Two runs alike: results, peak, progress calls, and every stream's bytes and position.
testing::AssertionResult MqSame(MqRun& A, MqRun& B) {
  if (A.Sum != B.Sum || A.Balance != B.Balance || A.Peak != B.Peak)
    return testing::AssertionFailure() << "results or peak differ";
  if (A.Progress != B.Progress) return testing::AssertionFailure() << "progress calls differ";
  for (int i = 0; i < 5; ++i) {
    std::vector<std::uint8_t> copyA, copyB;
    if (MqBytes(*A.S[i], copyA) != MqBytes(*B.S[i], copyB))
      return testing::AssertionFailure() << "stream " << i << " holds other bytes";
    if (A.S[i]->Position() != B.S[i]->Position())
      return testing::AssertionFailure() << "stream " << i << " is at another position";
  }
  return testing::AssertionSuccess();
}

// Apply Mix of three lanes (one over the whole output, one with only its first channel mixed
// from frame 1,234, one cut by the output's end) over Frames frames of noise.
std::unique_ptr<MqRun> MqApplyMix(const TMxrFormat& F, std::uint32_t Frames, const MqInputs& In, MqKind Kind,
                                  const MqFault& Fault, int Threads) {
  auto r = std::make_unique<MqRun>(Kind, Fault);
  std::unique_ptr<TStream>* s = r->S;
  s[0] = r->St.Make(0, In.Out);
  for (int i = 0; i < 3; ++i) s[i + 1] = r->St.Make(i + 1, In.Lanes[i]);
  s[4] = r->St.Make(4, {});
  std::array<std::uint8_t, 8> all{};
  all.fill(kMxrMixChan);
  std::array<std::uint8_t, 8> first{kMxrMixChan};
  std::vector<TMxrPassLane> lanes{{s[1].get(), 1, Frames + 1, all},
                                  {s[2].get(), 1234, 1234 + Frames / 2, first},
                                  {s[3].get(), Frames - 700, Frames + 1300, all}};
  auto progress = [&](std::int32_t smp) { r->Progress.push_back(smp); };
  s[0]->SetPosition(F.HdrSize);
  r->Sum = MxrSumPass(*s[0], F, Frames, 1, lanes, *s[4], r->Peak, progress, Threads);
  if (r->Sum == TMxrPassResult::Ok) {
    s[0]->SetPosition(F.HdrSize);
    s[4]->SetPosition(0);
    r->Balance = MxrBalancePass(*s[4], F, Frames, r->Peak, *s[0], progress, Threads);
  }
  return r;
}

struct MqLayout {
  TReadType Rd;
  int NumChn;
};
const MqLayout kMqLayouts[] = {{M8, 1}, {S8, 2}, {M16, 1}, {S16, 2}, {MC16, 6}, {MC24, 8}};

// Rounds of RoundBlocks blocks through scratch at BytesPerFrame (over all of a round's
// streams), for the runs of a test: a small input crosses the boundaries of rounds as a long
// file does under the default round size.
class MqRoundSize {
 public:
  MqRoundSize(std::size_t RoundBlocks, std::size_t BytesPerFrame) {
    MxrSetRoundBytesForTests(RoundBlocks * kMxrProgressFrames * BytesPerFrame);
  }
  ~MqRoundSize() { MxrSetRoundBytesForTests(0); }
  MqRoundSize(const MqRoundSize&) = delete;
  MqRoundSize& operator=(const MqRoundSize&) = delete;
};

// Pass one's bytes a frame: the output's and three lanes', and the sums.
std::size_t MqSumBytes(const TMxrFormat& F) {
  return 4 * std::size_t{F.BlockAlign} + 4 * std::size_t{F.NumChn};
}

TEST(MixerParallel, ApplyMixOnAllCoresMatchesOneCoreOnEveryLayout) {
  for (const MqLayout& l : kMqLayouts) {
    const TMxrFormat f = MqFormat(l.Rd, l.NumChn);
    // Rounds of four blocks in pass one: 21 blocks take six rounds, the last of one short
    // block, in memory as through scratch (file mode).
    const MqRoundSize rounds(4, MqSumBytes(f));
    const std::uint32_t frames = 20500;
    const MqInputs in(f, frames);
    for (MqKind k : {MqKind::Memory, MqKind::Files}) {
      const auto one = MqApplyMix(f, frames, in, k, {}, 1);
      const auto many = MqApplyMix(f, frames, in, k, {}, 4);
      EXPECT_EQ(one->Sum, TMxrPassResult::Ok);
      EXPECT_EQ(one->Balance, TMxrPassResult::Ok);
      EXPECT_EQ(one->Progress.size(), 2 * ((frames + 999) / 1000));
      EXPECT_TRUE(MqSame(*one, *many)) << "layout " << l.Rd << " files " << (k == MqKind::Files);
    }
  }
}

TEST(MixerParallel, AStreamFailingPartWayLeavesTheSameState) {
  const TMxrFormat f = MqFormat(MC24, 8);
  // Rounds of four blocks in pass one (128 bytes a frame: the output's and three lanes' 24,
  // and 32 of sums) and of nine in pass two (56 bytes a frame): 11 blocks take three rounds
  // in pass one, two in pass two, the faults part way through a round.
  const MqRoundSize rounds(4, MqSumBytes(f));
  const std::uint32_t frames = 10500;
  const Int64 ba = f.BlockAlign;
  const struct {
    const char* what;
    MqFault fault;
  } cases[] = {
      {"lane read short in round two", {1, 6 * 1000 * ba + 5, INT64_MAX}},
      {"cut lane read short in the last round", {3, 500 * ba + 2, INT64_MAX}},
      {"output read short", {0, f.HdrSize + 2500 * ba + 1, INT64_MAX}},
      {"intermediate write short in round two", {4, INT64_MAX, 5 * 1000 * 32 + 7}},
      {"intermediate read short in pass two's round two", {4, 9 * 1000 * 32 + 3, INT64_MAX}},
      {"output write short in pass two", {0, INT64_MAX, f.HdrSize + 3 * 1000 * ba + 2}},
  };
  const MqInputs in(f, frames);
  for (const auto& c : cases) {
    const auto one = MqApplyMix(f, frames, in, MqKind::Limited, c.fault, 1);
    const auto many = MqApplyMix(f, frames, in, MqKind::Limited, c.fault, 4);
    EXPECT_TRUE(one->Sum != TMxrPassResult::Ok || one->Balance != TMxrPassResult::Ok) << c.what;
    EXPECT_TRUE(MqSame(*one, *many)) << c.what;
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
    // In file mode rounds of four blocks: 30 blocks take eight.
    const MqRoundSize rounds(4, f.BlockAlign);
    const std::uint32_t frames = 30000;
    for (MqKind k : {MqKind::Memory, MqKind::Files})
      EXPECT_TRUE(MqRunFade(f, frames, k, {}, 1) == MqRunFade(f, frames, k, {}, 4))
          << "layout " << l.Rd << " files " << (k == MqKind::Files);
  }
  // A lane that cannot be read or written whole, part way through a round.
  const TMxrFormat f = MqFormat(MC24, 8);
  const MqRoundSize rounds(4, f.BlockAlign);
  for (const MqFault& fault :
       {MqFault{1, 12500 * 24 + 11, INT64_MAX}, MqFault{1, INT64_MAX, 15300 * 24 + 5}}) {
    const MqFade one = MqRunFade(f, 30000, MqKind::Limited, fault, 1);
    EXPECT_NE(one.In, TMxrPassResult::Ok);
    EXPECT_TRUE(one == MqRunFade(f, 30000, MqKind::Limited, fault, 4));
  }
}

}  // namespace
