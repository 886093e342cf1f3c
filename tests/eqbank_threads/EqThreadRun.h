// One worker run as a dialog does it (created suspended, filled, resumed, waited for on
// the user-interface thread) beside the widget-free run of its class from the same
// filter state, and what each left behind.
#pragma once
#include <gtest/gtest.h>

#include <ostream>

#include "EqThreadBoard.h"

namespace eqthr {

inline bool operator==(const TCall& a, const TCall& b) {
  return a.progress == b.progress && a.counts == b.counts && a.colours == b.colours &&
         a.countRepaints == b.countRepaints && a.indicatorRepaints == b.indicatorRepaints;
}

inline void PrintTo(const TCall& c, std::ostream* os) {
  *os << "{\"" << c.progress << "\" counts";
  for (const String& s : c.counts) *os << ' ' << s;
  *os << " colours" << std::hex;
  for (TColor col : c.colours) *os << ' ' << col;
  *os << std::dec << " repaints " << c.countRepaints << " indicators 0x" << std::hex << c.indicatorRepaints
      << std::dec << '}';
}

constexpr Int64 kHeader = 44;

struct TRunPair {
  bool result = false, refResult = false;
  std::vector<Byte> out, refOut;  // the whole output streams
  Int64 inPos = 0, refInPos = 0, outPos = 0, refOutPos = 0;
  std::array<Cardinal, 8> clips{}, refClips{};
  bool sameState = false;       // the class's state after the worker equals the reference's
  std::vector<TCall> calls;     // what the worker's status calls left on the controls
  std::vector<TCall> expected;  // what the reference run's status points make of them
  int offMainThread = 0;
};

// Runs a worker of class T over `data` (behind a header in the input stream) and the
// widget-free run of T's class from a copy of the class's state as the worker found it.
// Esc is pressed at the start of status call escAtCall (from 1), or before the worker
// starts.
template <class T>
TRunPair RunBoth(TStatusBoard& board, const TSetup& s, const std::vector<Byte>& data, int escAtCall = 0,
                 bool pressBeforeStart = false) {
  using C = TClass<T>;
  std::vector<Byte> file(kHeader, 0x52);
  file.insert(file.end(), data.begin(), data.end());
  // A preview chunk goes to an emptied stream from 0, the apply behind the header copy.
  const std::vector<Byte> outStart = s.preview ? std::vector<Byte>{} : std::vector<Byte>(kHeader, 0x52);

  TMemoryStream in, out;
  FillStream(in, file, kHeader);
  FillStream(out, outStart, static_cast<Int64>(outStart.size()));
  auto refState = std::make_unique<typename C::State>(C::Shared());

  std::unique_ptr<T> t = C::Create(board);
  EXPECT_TRUE(t->Suspended());
  EXPECT_FALSE(t->FreeOnTerminate());
  EXPECT_FALSE(C::Result(*t));
  Fill(*t, s, in, out);
  TEqRunFields f = EqFieldsOf(*t);

  TRunPair r;
  TCall before;
  for (int c = 0; c < 8; ++c) {
    before.counts[c] = board.ChST[c]->Caption();
    before.colours[c] = board.ChCI[c]->Brush()->Color();
  }
  board.calls.clear();
  board.offMainThread = 0;
  board.escAtCall = escAtCall;
  if (pressBeforeStart) KvTestPressEscape();
  t->Resume();
  t->WaitFor();
  EXPECT_FALSE(t->FatalException());
  board.escAtCall = 0;
  r.result = C::Result(*t);
  r.out = Contents(out);
  r.inPos = in.Position();
  r.outPos = out.Position();
  const TEqRunFields after = EqFieldsOf(*t);
  std::copy(std::begin(after.thClipCount), std::end(after.thClipCount), r.clips.begin());
  r.calls = board.calls;
  r.offMainThread = board.offMainThread;
  t.reset();

  TMemoryStream rin, rout;
  FillStream(rin, file, kHeader);
  FillStream(rout, outStart, static_cast<Int64>(outStart.size()));
  eqtest::TRecorder rec;
  // Esc in call k is seen by the poll after call k; one in the start call (which has no
  // poll) waits for the first.
  rec.escAt = escAtCall > 1 ? escAtCall - 1 : escAtCall;
  r.refResult = C::Run(f, rin, rout, rec.Hooks(), *refState);
  r.refOut = Contents(rout);
  r.refInPos = rin.Position();
  r.refOutPos = rout.Position();
  std::copy(std::begin(f.thClipCount), std::end(f.thClipCount), r.refClips.begin());
  r.sameState = eqtest::SameState(*refState, C::Shared());

  TCall shown = before;
  size_t k = 0;
  for (const std::string& e : rec.events) {
    if (e[0] != 'S') continue;
    TCall call = shown;
    call.progress = s.preview ? String("Playing.....") : "Processing Frame: " + e.substr(1);
    call.countRepaints = 8;
    call.indicatorRepaints = 0;
    for (int c = 0; c < 8; ++c) {
      if (c < s.channels && ((s.doMask >> c) & 1u)) call.counts[c] = std::to_string(rec.clipCounts[k][c]);
      if (rec.red[k][c]) {
        call.colours[c] = clRed;
        call.indicatorRepaints |= 1u << c;
      }
    }
    r.expected.push_back(call);
    shown = call;
    ++k;
  }
  return r;
}

}  // namespace eqthr
