// The chorus worker's Apply on all cores against the same worker on one core, run as the
// dialog runs it (created suspended, filled, resumed, waited for): output stream (up to an Esc,
// without feedback) and its position, the input position, ring, counters, clip counts and every
// status shown, whole and with Esc pressed in a progress point's status call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "EffectThreads.h"
#include "Forms.h"
#include "GraphCtrls.h"
#include "KernelRun.h"
#include "StdCtrls.h"
#include "WinShell.h"

namespace {

// A progress text that keeps what each status call shows and presses Esc in call EscAt.
class TEscText : public TStaticText {
 public:
  explicit TEscText(TForm* Owner) : TStaticText(Owner) { SetParent(Owner); }
  void SetText(const String& Value) override {
    TStaticText::SetText(Value);
    Shown.push_back(Value);
    if (static_cast<int>(Shown.size()) == EscAt) KvTestPressEscape();
  }
  std::vector<String> Shown;
  int EscAt = 0;
};

struct TWorkerRun {
  std::vector<std::uint8_t> Out;
  Int64 InPos = 0, OutPos = 0;
  bool Done = false;
  std::vector<String> Shown;  // the progress texts, then the count texts at the end
  Cardinal Clips[kEffectChannels] = {};
  TChorusState State;
};

TWorkerRun RunWorker(const TEffectLayout& L, const std::vector<std::uint8_t>& Frames, const TChorusParams& Pm,
                     Cardinal Rate, int Threads, int EscAt) {
  TForm form{nullptr};
  auto* text = new TEscText(&form);
  text->EscAt = EscAt;
  TEffectStatusCtrls ctrls;
  ctrls.PrgSTxt = text;
  for (int c = 0; c < kEffectChannels; ++c) {
    auto* t = new TStaticText(&form);
    t->SetParent(&form);
    ctrls.ChST[c] = t;
    auto* s = new TShape(&form);
    s->SetParent(&form);
    ctrls.ChCI[c] = s;
  }
  constexpr Int64 kHdr = 44;
  TMemoryStream in, out;
  const std::vector<std::uint8_t> header(kHdr, 0x52);
  in.WriteBuffer(header.data(), kHdr);
  in.WriteBuffer(Frames.data(), static_cast<Int64>(Frames.size()));
  in.SetPosition(kHdr);
  out.WriteBuffer(header.data(), kHdr);

  auto t = std::make_unique<TChorusThread>(ctrls);
  t->thInpStream = &in;
  t->thOutStream = &out;
  t->thSelLngth = static_cast<Cardinal>(Frames.size() / L.BlockAlign);
  t->thReadType = L.ReadType;
  t->thBlockAlign = L.BlockAlign;
  t->thNumChans = static_cast<Word>(L.NumChans);
  for (int c = 0; c < L.Channels(); ++c) t->thDoChn[c] = true;
  t->thSampleRate = Rate;
  t->thParams = Pm;
  ChorusRestart(t->thState, Rate);
  t->thThreads = Threads;
  SetWorkerShowsEveryPointForTests(true);  // the calls compared, and Esc pressed in one
  t->Resume();
  t->WaitFor();
  SetWorkerShowsEveryPointForTests(false);

  TWorkerRun r;
  const auto* p = static_cast<const std::uint8_t*>(static_cast<const TMemoryStream&>(out).Memory());
  r.Out.assign(p, p + out.Size());
  r.InPos = in.Position();
  r.OutPos = out.Position();
  r.Done = t->thDoChorus;
  r.Shown = text->Shown;
  for (int c = 0; c < kEffectChannels; ++c) r.Shown.push_back(ctrls.ChST[c]->Caption());
  std::copy(std::begin(t->thClipCount), std::end(t->thClipCount), r.Clips);
  r.State = std::move(t->thState);
  return r;
}

}  // namespace

TEST(ChorusWorker, AllCoresLeaveWhatOneCoreLeavesWholeOrAfterEsc) {
  const Cardinal rate = 8000;
  const TEffectLayout layouts[] = {LayoutOf(S8, 2), LayoutOf(S16, 2), LayoutOf(MC24, 6)};
  const TChorusParams params[] = {ChorusParamsFrom(rate, 60, 10, 5, true, 100, 90, 0, false, false),
                                  ChorusParamsFrom(rate, 1, 2, 50, false, 70, 70, 50, false, false)};
  for (const TEffectLayout& l : layouts)
    for (const TChorusParams& pm : params)
      for (int escAt : {0, 4}) {
        SCOPED_TRACE(testing::Message() << l.Channels() << " x " << l.SampleBytes() * 8 << " bits, feedback "
                                        << pm.FdBakVol << ", Esc in status call " << escAt);
        const int bits = l.SampleBytes() * 8;
        const std::vector<std::uint8_t> frames =
            kvtest::EncodeSamples(BusyInput(30001, l.Channels(), bits, 9), static_cast<unsigned>(bits));
        const TWorkerRun one = RunWorker(l, frames, pm, rate, 1, escAt);
        const TWorkerRun cores = RunWorker(l, frames, pm, rate, 3, escAt);
        EXPECT_EQ(one.Done, escAt == 0);
        EXPECT_EQ(one.Done, cores.Done);
        // Without feedback, frames past an Esc may have been written ahead on other cores.
        const bool ahead = pm.FdBakVol == 0.0f && escAt != 0;
        const auto upTo = static_cast<std::ptrdiff_t>(ahead ? one.OutPos : static_cast<Int64>(one.Out.size()));
        ASSERT_EQ(one.Out.size(), cores.Out.size());
        EXPECT_TRUE(std::equal(one.Out.begin(), one.Out.begin() + upTo, cores.Out.begin()));
        EXPECT_EQ(one.InPos, cores.InPos);
        EXPECT_EQ(one.OutPos, cores.OutPos);
        EXPECT_EQ(one.Shown, cores.Shown);
        for (int c = 0; c < kEffectChannels; ++c) EXPECT_EQ(one.Clips[c], cores.Clips[c]);
        EXPECT_EQ(one.State.InpPntr, cores.State.InpPntr);
        EXPECT_EQ(one.State.CyclePos, cores.State.CyclePos);
        EXPECT_EQ(0, std::memcmp(one.State.Ring.Frame(0), cores.State.Ring.Frame(0),
                                 size_t{one.State.Ring.Frames()} * kEffectChannels * 8));
      }
}
