// The runs on real memory streams: frames from the input's position, the output growing
// by exactly what is written, both positions after the last frame processed.
#include <gtest/gtest.h>

#include <memory>

#include "EqStreamRun.h"
#include "EqTestSupport.h"

using namespace eqtest;

namespace {

constexpr Int64 kHeader = 44;

void Fill(TMemoryStream& s, const std::vector<Byte>& bytes) {
  s.SetSize(0);
  s.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
}

std::vector<Byte> Bytes(TMemoryStream& s, Int64 from, Int64 to) {
  const Byte* p = static_cast<const Byte*>(static_cast<const TMemoryStream&>(s).Memory());
  return std::vector<Byte>(p + from, p + to);
}

// The whole-file apply: the output already holds the header, sized to the input.
TEST(EqStreams, WholeFileApplyRewritesEveryFrame) {
  const Integer frames = 16 * 1100 + 6;
  std::vector<Byte> file(kHeader, 0x52);
  const std::vector<Byte> data = Pack(Noise(static_cast<size_t>(2 * frames), 16, 90), 16);
  file.insert(file.end(), data.begin(), data.end());
  TMemoryStream in, out;
  Fill(in, file);
  out.SetSize(in.Size());
  in.SetPosition(0);
  out.SetPosition(0);
  out.CopyFrom(in, kHeader);

  TEqRunFields f = Fields(2, 16, frames);
  f.thPlayBlockAlign = 0;
  auto st = std::make_unique<TEq15State>();
  TRecorder rec;
  ASSERT_TRUE(EQ15RunStreams(f, in, out, rec.Hooks(), *st));
  EXPECT_EQ(in.Position(), in.Size());
  EXPECT_EQ(out.Position(), out.Size());
  EXPECT_EQ(out.Size(), in.Size());
  EXPECT_EQ(rec.events, (std::vector<std::string>{"S0", "S1000", "E"}));

  TEqRunFields g = Fields(2, 16, frames);
  auto ref = std::make_unique<TEq15State>();
  EXPECT_TRUE(Bytes(out, kHeader, out.Size()) == RunBytes(*ref, g, data).out);
  EXPECT_EQ(Bytes(out, 0, kHeader), std::vector<Byte>(kHeader, 0x52));
}

// A preview chunk: output from 0 in an emptied stream; Esc leaves the stream holding
// exactly what was written, the input positioned after the frames read.
TEST(EqStreams, PreviewChunkGrowsTheOutputByWhatIsWritten) {
  struct Case {
    int escAt;
    bool two;
    Int64 framesDone;
    bool result;
  };
  const Case cases[] = {{0, false, 1000, true}, {1, false, 800, false}, {0, true, 1000, true}};
  for (const Case& c : cases) {
    const Integer frames = 1000;
    std::vector<Byte> file(kHeader, 0);
    const std::vector<Byte> data = Pack(Noise(static_cast<size_t>(3 * frames), 24, 91), 24);
    file.insert(file.end(), data.begin(), data.end());
    TMemoryStream in, out;
    Fill(in, file);
    in.SetPosition(kHeader);
    Fill(out, std::vector<Byte>(10, 0));  // a previous chunk's bytes
    out.SetPosition(0);

    TEqRunFields f = Fields(3, 24, frames);
    f.thDoPrev = true;
    f.thOutputTwo = c.two;
    f.thC2PosInSmpl = 2;
    TRecorder rec;
    rec.escAt = c.escAt;
    auto st = std::make_unique<TEq7State>();
    EXPECT_EQ(EQ7RunStreams(f, in, out, rec.Hooks(), *st), c.result);
    const Int64 outFrame = c.two ? 6 : 9;
    EXPECT_EQ(in.Position(), kHeader + c.framesDone * 9);
    EXPECT_EQ(out.Position(), c.framesDone * outFrame);
    EXPECT_EQ(out.Size(), c.framesDone * outFrame);
  }
}

TEST(EqStreams, RefusedRunLeavesBothStreamsAlone) {
  TMemoryStream in, out;
  Fill(in, std::vector<Byte>(kHeader + 400, 1));
  in.SetPosition(kHeader);
  Fill(out, std::vector<Byte>(7, 2));
  TEqRunFields f = Fields(2, 16, 100);
  f.thBlockAlign = 18;  // more than eight 16-bit channels
  auto st = std::make_unique<TEq3State>();
  EXPECT_FALSE(EQ3RunStreams(f, in, out, {}, *st));
  EXPECT_EQ(in.Position(), kHeader);
  EXPECT_EQ(out.Position(), 7);
  EXPECT_EQ(out.Size(), 7);
}

}  // namespace
