// The status controls an equalizer dialog hands to its worker (a progress text, eight
// clip-count texts, eight clip indicators), real controls on a form that also record, per
// status call, what the call left on them; the call's start can press Esc. Plus the
// filling of a worker's fields and the widget-free reference run of each worker class.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EQ15Thread.h"
#include "EQ3Thread.h"
#include "EQ7Thread.h"
#include "EqTestSupport.h"
#include "Forms.h"
#include "GraphCtrls.h"
#include "StdCtrls.h"
#include "WinShell.h"

namespace eqthr {

constexpr TColor kIdleColour = clLime;  // what the indicators show before a run

// What one status call left on the controls.
struct TCall {
  String progress;
  std::array<String, 8> counts;
  std::array<TColor, 8> colours{};
  int countRepaints = 0;           // clip-count texts repainted
  unsigned indicatorRepaints = 0;  // bit c: indicator c + 1 repainted
};

class TStatusBoard;

class TRecText : public TStaticText {
 public:
  TRecText(TForm* Owner, TStatusBoard* Board, int Index) : TStaticText(Owner), FBoard(Board), FIndex(Index) {
    SetParent(Owner);
  }
  void SetText(const String& Value) override;
  void Repaint() override;

 private:
  TStatusBoard* FBoard;
  int FIndex;  // -1 the progress text, else the channel
};

class TRecShape : public TShape {
 public:
  TRecShape(TForm* Owner, TStatusBoard* Board, int Index) : TShape(Owner), FBoard(Board), FIndex(Index) {
    SetParent(Owner);
  }
  void Repaint() override;

 private:
  TStatusBoard* FBoard;
  int FIndex;
};

class TStatusBoard {
 public:
  TStatusBoard() {
    ST = new TRecText(&form, this, -1);
    for (int c = 0; c < 8; ++c) {
      ChST[c] = new TRecText(&form, this, c);
      ChST[c]->SetCaption("keep");
      ChCI[c] = new TRecShape(&form, this, c);
      ChCI[c]->Brush()->SetColor(kIdleColour);
    }
    recording = true;
    SetWorkerShowsEveryPointForTests(true);
  }
  ~TStatusBoard() {
    recording = false;
    SetWorkerShowsEveryPointForTests(false);
  }
  TStatusBoard(const TStatusBoard&) = delete;
  TStatusBoard& operator=(const TStatusBoard&) = delete;

  // A worker of class T on these controls; Pre are the parameters before them (the
  // 15-band worker's priority).
  template <class T, class... Pre>
  std::unique_ptr<T> Create(Pre... pre) {
    return std::make_unique<T>(pre..., ST, ChST[0], ChST[1], ChST[2], ChST[3], ChST[4], ChST[5], ChST[6],
                               ChST[7], ChCI[0], ChCI[1], ChCI[2], ChCI[3], ChCI[4], ChCI[5], ChCI[6],
                               ChCI[7]);
  }

  void Event(int Index, bool Text, bool Shape) {
    if (!recording) return;
    if (!IsMainThread()) ++offMainThread;
    if (Text && Index < 0) {
      calls.push_back(TCall{ST->Caption(), {}, {}, 0, 0});
      if (static_cast<int>(calls.size()) == escAtCall) KvTestPressEscape();
      if (onCall) onCall();
    }
    if (calls.empty()) return;
    TCall& call = calls.back();
    if (!Text && !Shape && Index >= 0) ++call.countRepaints;
    if (Shape) call.indicatorRepaints |= 1u << Index;
    for (int c = 0; c < 8; ++c) {
      call.counts[c] = ChST[c]->Caption();
      call.colours[c] = ChCI[c]->Brush()->Color();
    }
  }

  TForm form{nullptr};
  TRecText* ST = nullptr;
  TRecText* ChST[8] = {};
  TRecShape* ChCI[8] = {};
  std::vector<TCall> calls;
  int offMainThread = 0;
  int escAtCall = 0;             // the status call (from 1) at whose start Esc is pressed
  std::function<void()> onCall;  // runs at the start of every status call
  bool recording = false;
};

inline void TRecText::SetText(const String& Value) {
  TStaticText::SetText(Value);
  if (FBoard) FBoard->Event(FIndex, true, false);
}
inline void TRecText::Repaint() {
  TStaticText::Repaint();
  if (FBoard) FBoard->Event(FIndex, false, false);
}
inline void TRecShape::Repaint() {
  TShape::Repaint();
  FBoard->Event(FIndex, false, true);
}

// How a test fills a worker's public fields.
struct TSetup {
  int channels = 2;
  int bits = 16;
  Integer frames = 0;
  bool first = true;
  bool preview = false;
  bool two = false;
  unsigned doMask = 0xFF;  // bit c: channel c + 1 equalized (within the frame)
  Byte c1 = 0, c2 = 0;
  Single bandGain = 1.0f;
  Single chGain[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  Integer sr = 0;
  Cardinal clips[8] = {};
};

template <class T>
void Fill(T& t, const TSetup& s, TMemoryStream& in, TMemoryStream& out) {
  Boolean* doCh[8] = {&t.thDoCh1, &t.thDoCh2, &t.thDoCh3, &t.thDoCh4,
                      &t.thDoCh5, &t.thDoCh6, &t.thDoCh7, &t.thDoCh8};
  Single* gain[8] = {&t.thMainGainC1, &t.thMainGainC2, &t.thMainGainC3, &t.thMainGainC4,
                     &t.thMainGainC5, &t.thMainGainC6, &t.thMainGainC7, &t.thMainGainC8};
  Cardinal* clips[8] = {&t.thCh1ClipCount, &t.thCh2ClipCount, &t.thCh3ClipCount, &t.thCh4ClipCount,
                        &t.thCh5ClipCount, &t.thCh6ClipCount, &t.thCh7ClipCount, &t.thCh8ClipCount};
  for (int c = 0; c < 8; ++c) {
    *doCh[c] = c < s.channels && ((s.doMask >> c) & 1u);
    *gain[c] = s.chGain[c];
    *clips[c] = s.clips[c];
  }
  for (Single& g : t.thGains) g = s.bandGain;
  t.thFirst = s.first;
  t.thDoPrev = s.preview;
  t.thOutputTwo = s.two;
  t.thC1PosInSmpl = s.c1;
  t.thC2PosInSmpl = s.c2;
  t.thBlockAlign = static_cast<Word>(s.channels * s.bits / 8);
  t.thPlayBlockAlign = s.two ? static_cast<Word>(s.bits / 8 * (s.channels > 1 ? 2 : 1)) : 0;
  t.thFullEQFrames = s.frames >> 4;
  t.thPartEQFrames = s.frames & 15;
  t.thBits = static_cast<Word>(s.bits);
  t.thSr = s.sr;
  t.thInpStream = &in;
  t.thOutStream = &out;
}

// The class's shared filter state, its widget-free run and its result flag.
template <class T>
struct TClass;
template <>
struct TClass<TEQ15Thread> {
  using State = TEq15State;
  static State& Shared() { return EQ15FilterState(); }
  static bool Run(TEqRunFields& f, TMemoryStream& i, TMemoryStream& o, const TEqRunHooks& h, State& s) {
    return EQ15RunStreams(f, i, o, h, s);
  }
  static bool Result(const TEQ15Thread& t) { return t.thDoEQ15; }
  static std::unique_ptr<TEQ15Thread> Create(TStatusBoard& b) {
    return b.Create<TEQ15Thread>(Integer{tpNormal});
  }
};
template <>
struct TClass<TEQ7Thread> {
  using State = TEq7State;
  static State& Shared() { return EQ7FilterState(); }
  static bool Run(TEqRunFields& f, TMemoryStream& i, TMemoryStream& o, const TEqRunHooks& h, State& s) {
    return EQ7RunStreams(f, i, o, h, s);
  }
  static bool Result(const TEQ7Thread& t) { return t.thDoEQ7; }
  static std::unique_ptr<TEQ7Thread> Create(TStatusBoard& b) { return b.Create<TEQ7Thread>(); }
};
template <>
struct TClass<TEQ3Thread> {
  using State = TEq3State;
  static State& Shared() { return EQ3FilterState(); }
  static bool Run(TEqRunFields& f, TMemoryStream& i, TMemoryStream& o, const TEqRunHooks& h, State& s) {
    return EQ3RunStreams(f, i, o, h, s);
  }
  static bool Result(const TEQ3Thread& t) { return t.thDoEQ3; }
  static std::unique_ptr<TEQ3Thread> Create(TStatusBoard& b) { return b.Create<TEQ3Thread>(); }
};

inline void FillStream(TMemoryStream& s, const std::vector<Byte>& bytes, Int64 position) {
  s.SetSize(0);
  if (!bytes.empty()) s.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  s.SetPosition(position);
}

inline std::vector<Byte> Contents(TMemoryStream& s) {
  const Byte* p = static_cast<const Byte*>(static_cast<const TMemoryStream&>(s).Memory());
  return std::vector<Byte>(p, p + s.Size());
}

}  // namespace eqthr
