// Track bars, scroll bars and up-down spinners.
//
// Position set from code fires OnChange when the value changes, as the class library
// does; so does a change of Min or Max that moves the position into the new range.
// A range given in either order is accepted (a Min above Max raises Max with it).
#pragma once
#include <functional>
#include <vector>

#include "Controls.h"

enum TTrackBarOrientation { trHorizontal, trVertical };
enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };
enum TTickStyle { tsNone, tsAuto, tsManual };

// A vertical track bar has Min at the top, as in the class library.
class TTrackBar : public TWinControl {
 public:
  explicit TTrackBar(TComponent* AOwner);
  ~TTrackBar() override;

  int Min() const { return FMin; }
  int Max() const { return FMax; }
  int Position() const { return FPosition; }
  void SetMin(int v);
  void SetMax(int v);
  void SetPosition(int v);
  void SetRange(int AMin, int AMax);
  int Frequency() const { return FFrequency; }
  void SetFrequency(int v);
  int LineSize() const { return FLineSize; }
  void SetLineSize(int v);
  int PageSize() const { return FPageSize; }
  void SetPageSize(int v);
  TTrackBarOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TTrackBarOrientation v);
  TTickStyle TickStyle() const { return FTickStyle; }
  void SetTickStyle(TTickStyle v);
  TTickMark TickMarks() const { return FTickMarks; }
  void SetTickMarks(TTickMark v);
  // Manual ticks (tsManual); the first and last positions always have one.
  void SetTick(int Value);
  void ClearTicks();
  const std::vector<int>& Ticks() const { return FTicks; }
  int ThumbLength() const { return FThumbLength; }
  void SetThumbLength(int v);
  int SelStart() const { return FSelStart; }
  int SelEnd() const { return FSelEnd; }
  void SetSelStart(int v);
  void SetSelEnd(int v);

  TNotifyEvent OnChange;

  // Bridge side: the widget moved to v (user input).
  void WidgetMoved(int v);
  // Tick positions drawn, in value terms.
  std::vector<int> TickValues() const;

 private:
  void Apply(int pos, int lo, int hi);
  void Sync();
  int FMin = 0;
  int FMax = 10;
  int FPosition = 0;
  int FFrequency = 1;
  int FLineSize = 1;
  int FPageSize = 2;
  TTrackBarOrientation FOrientation = trHorizontal;
  TTickStyle FTickStyle = tsAuto;
  TTickMark FTickMarks = tmBottomRight;
  std::vector<int> FTicks;
  int FThumbLength = 20;
  int FSelStart = 0;
  int FSelEnd = 0;
};

enum TScrollBarKind { sbHorizontal, sbVertical };
enum TScrollCode {
  scLineUp,
  scLineDown,
  scPageUp,
  scPageDown,
  scPosition,
  scTrack,
  scTop,
  scBottom,
  scEndScroll
};
using TScrollEvent = std::function<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

class TScrollBar : public TWinControl {
 public:
  explicit TScrollBar(TComponent* AOwner);
  ~TScrollBar() override;

  TScrollBarKind Kind() const { return FKind; }
  void SetKind(TScrollBarKind v);
  int Min() const { return FMin; }
  int Max() const { return FMax; }
  int Position() const { return FPosition; }
  void SetMin(int v);
  void SetMax(int v);
  void SetPosition(int v);
  void SetParams(int APosition, int AMin, int AMax);
  int SmallChange() const { return FSmallChange; }
  void SetSmallChange(int v);
  int LargeChange() const { return FLargeChange; }
  void SetLargeChange(int v);
  // The page the thumb stands for; the user can scroll to Max - PageSize + 1.
  int PageSize() const { return FPageSize; }
  void SetPageSize(int v);

  TNotifyEvent OnChange;
  // Before a user scroll takes effect; the handler may change ScrollPos.
  TScrollEvent OnScroll;

  // Bridge side: a user action moved the widget to v.
  void UserScroll(TScrollCode Code, int v);

 private:
  void Sync();
  TScrollBarKind FKind = sbHorizontal;
  int FMin = 0;
  int FMax = 100;
  int FPosition = 0;
  int FSmallChange = 1;
  int FLargeChange = 1;
  int FPageSize = 0;
};

enum TUDBtnType { btNext, btPrev };
enum TUDOrientation { udHorizontal, udVertical };
enum TUpDownDirection { updNone, updUp, updDown };
using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;
using TUDChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;
using TUDChangingEventEx =
    std::function<void(TObject* Sender, bool& AllowChange, SmallInt NewValue, TUpDownDirection Direction)>;

// An arrow pair. Each click of an arrow is reported once with its own direction
// (btNext: up or right). Without Wrap a click at the end of the range changes nothing
// and is not reported. With Associate the control's text shows Position (with
// thousands separators while Thousands is set, as in the class library) and a click
// starts from the number the text holds.
class TUpDown : public TWinControl {
 public:
  explicit TUpDown(TComponent* AOwner);
  ~TUpDown() override;

  int Min() const { return FMin; }
  int Max() const { return FMax; }
  int Position() const { return FPosition; }
  void SetMin(int v);
  void SetMax(int v);
  void SetPosition(int v);
  int Increment() const { return FIncrement; }
  void SetIncrement(int v) { FIncrement = v; }
  bool Wrap() const { return FWrap; }
  void SetWrap(bool v) { FWrap = v; }
  bool Thousands() const { return FThousands; }
  void SetThousands(bool v);
  bool ArrowKeys() const { return FArrowKeys; }
  void SetArrowKeys(bool v) { FArrowKeys = v; }
  TUDOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TUDOrientation v);
  TWinControl* Associate() const { return FAssociate; }
  void SetAssociate(TWinControl* v);

  TUDClickEvent OnClick;
  TUDChangingEvent OnChanging;
  TUDChangingEventEx OnChangingEx;

  // One click of an arrow, as the user gives it (tests call it too).
  void ClickButton(TUDBtnType Button);

 private:
  void ShowInAssociate();
  void Layout();
  int FMin = 0;
  int FMax = 100;
  int FPosition = 0;
  int FIncrement = 1;
  bool FWrap = false;
  bool FThousands = true;
  bool FArrowKeys = true;
  TUDOrientation FOrientation = udVertical;
  TWinControl* FAssociate = nullptr;
  struct UdImpl;
  UdImpl* FUd;
};
