// The pop detector's passes spread over the cores: each channel's scan positions cut into
// stretches, each stretch primed over the frames before it and scanned apart, its pops and
// progress points kept and given out in order on the calling thread.
#include <algorithm>
#include <cstring>
#include <vector>

#include "EqParallel.h"
#include "PopScan.h"

namespace {

// A stretch's frames; longer than any priming, so a commit's repairs reach no stretch but
// the next.
constexpr std::int64_t kStretchFrames = std::int64_t{1} << 17;

}  // namespace

// What a stretch found, scanned from its primed state.
struct TPopScanner::TStretch {
  struct TEvent {
    bool Pop;
    std::uint32_t Start, End;  // a pop
    std::int64_t Pos;          // a progress point: the read position and the frame shown
    std::int32_t Smp;
  };
  std::vector<TEvent> Events;
  bool Primed = false;  // the priming reached the stretch
  TState Start, End;
  TScanEnd Ends = TScanEnd::PassEnd;
};

bool TPopScanner::TState::operator==(const TState& O) const {
  return Pos == O.Pos && std::memcmp(AvgMag, O.AvgMag, sizeof AvgMag) == 0;
}

TPopScanner::TState TPopScanner::State() const {
  TState s;
  s.Pos = FPos;
  std::copy(std::begin(AvgMag), std::end(AvgMag), s.AvgMag);
  return s;
}

void TPopScanner::SetState(const TState& S) {
  FPos = S.Pos;
  AheadCount = 0;
  std::copy(std::begin(S.AvgMag), std::end(S.AvgMag), AvgMag);
}

bool TPopScanner::PassesOnCores(int ThreadCount) {
  const std::int64_t B = F.BlockAlign;
  const int Chans = FStereo ? 2 : 1;
  const std::int64_t First = F.HdrSize + 95 * B;  // the first scan position after the priming
  const std::int64_t FileEndPos = F.Size - 17 * B;
  const std::int64_t Len = kStretchFrames * B;
  const int PerChan = static_cast<int>(std::max<std::int64_t>((FileEndPos - First + Len - 1) / Len, 1));
  auto StartOf = [&](int j) { return First + j * Len; };
  auto UntilOf = [&](int j) { return j + 1 == PerChan ? F.Size : StartOf(j + 1); };
  const std::int64_t Prime = std::clamp<std::int64_t>(PrimeFrames, 0, kStretchFrames / 2);

  TEqTaskPool Pool(ThreadCount);
  const int Window = 4 * Pool.Threads();
  std::vector<TStretch> Slots(static_cast<size_t>(Window));
  auto Work = [&](int Task, int Buf) {
    const int Chan = Task / PerChan, j = Task % PerChan;
    TStretch& St = Slots[static_cast<size_t>(Buf)];
    St.Events.clear();
    TPopScanner Sc(P, F, FStereo);
    bool Keep = false;
    Sc.OnPop = [&](std::uint32_t a, std::uint32_t b, int) {
      if (Keep) St.Events.push_back({true, a, b, 0, 0});
    };
    Sc.OnProgress = [&](std::int32_t Smp) {
      if (Keep) St.Events.push_back({false, 0, 0, Sc.FPos, Smp});
      return false;
    };
    if (j == 0) {
      Sc.Prime(Chan, F.HdrSize);
    } else {
      Sc.Prime(Chan, std::max(F.HdrSize, StartOf(j) - (Prime + 95) * B));
      St.Primed = Sc.ScanUntil(Chan, StartOf(j)) == TScanEnd::Reached;
      if (!St.Primed) return;
    }
    St.Primed = true;
    St.Start = Sc.State();
    Keep = true;
    St.Ends = Sc.ScanUntil(Chan, UntilOf(j));
    St.End = Sc.State();
  };
  bool PassOver = false;  // the current channel's pass has ended
  auto Commit = [&](int Task) {
    const int Chan = Task / PerChan, j = Task % PerChan;
    const TStretch& St = Slots[static_cast<size_t>(Task % Window)];
    if (j == 0) {
      FPos = F.HdrSize;
      if (OnPass) OnPass(Chan);
      SetState(St.Start);
      PassOver = false;
    }
    if (PassOver) return true;
    if (St.Primed && St.Start == State()) {
      for (const TStretch::TEvent& e : St.Events) {
        if (e.Pop) {
          if (OnPop) OnPop(e.Start, e.End, Chan);
          continue;
        }
        FPos = e.Pos;
        if (OnProgress && OnProgress(e.Smp)) return false;
      }
      SetState(St.End);
      PassOver = St.Ends == TScanEnd::PassEnd;
      return true;
    }
    // The primed scan had not settled where the one before ended: scan it again from there.
    const TScanEnd Ends = ScanUntil(Chan, UntilOf(j));
    PassOver = Ends == TScanEnd::PassEnd;
    return Ends != TScanEnd::Stopped;
  };
  // A commit repairs pops just before the next stretch, over frames its priming reads.
  return RunTasksInOrder(Pool, Chans * PerChan, Window, 1, Work, Commit);
}
