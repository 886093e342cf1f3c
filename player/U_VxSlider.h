// TVxSlider: a position slider drawn from bitmaps, a track and a thumb in three states
// (normal, pressed, highlighted under the pointer). The user drags the thumb with the left
// button; the host sets the position from code and may read and clear MDragging. The highlight
// shows only while the pointer rests on the thumb of an enabled slider: it goes when the
// pointer leaves the thumb, the slider or the window, when the thumb moves from under it
// (playback, Stop, another file) and when the slider is disabled (no file open).
#pragma once
#include "Controls.h"
#include "Graphics.h"
#include "SliderGeometry.h"

enum THorV { fHor, fVrt };

class TVxSlider : public TCustomControl {
 public:
  explicit TVxSlider(TComponent* AOwner);
  ~TVxSlider() override;

  TBitmap* Thumb() const { return fThumb; }
  TBitmap* ThumbClk() const { return fThumbClk; }
  TBitmap* ThumbHL() const { return fThumbHL; }
  TBitmap* Track() const { return ftrack; }
  void SetThumb(const TBitmap* Value);
  void SetThumbClk(const TBitmap* Value);
  void SetThumbHL(const TBitmap* Value);
  void SetTrack(const TBitmap* Value);
  int Minimum() const { return fMin; }
  int Maximum() const { return fMax; }
  int Pos() const { return fPos; }
  void SetMinimum(int Value);
  void SetMaximum(int Value);
  void SetPos(int Value);
  THorV HorV() const { return fHorV; }
  void SetHorV(THorV Value);
  void SetEnabled(bool Value) override;
  TSliderRect ThumbBounds() const { return FThumbBounds; }
  bool HiLite() const { return FHiLite; }
  TBitmap* SctchPd() const { return FSctchPd; }

  TNotifyEvent OnChange;
  bool MDragging = false;  // a drag is under way

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseLeave() override;

 private:
  void RenderSlider();
  void ShowSlider();
  static void Store(TBitmap*& Slot, const TBitmap* Value);
  // Where the pointer was last seen over the slider.
  void TrackPointer(int X, int Y);
  bool PointerOnThumb() const;

  TBitmap* FSctchPd;
  bool FHiLite = false;
  bool FPointerIn = false;  // the pointer is over the slider, at FPointer
  TPoint FPointer{};
  TPoint MDraggingPt{};
  int MDraggingPos = 0;
  TSliderRect FThumbBounds{};
  TBitmap* ftrack = nullptr;
  TBitmap* fThumb = nullptr;
  TBitmap* fThumbClk = nullptr;
  TBitmap* fThumbHL = nullptr;
  int fMin = 0;
  int fMax = 100;
  int fPos = 0;
  THorV fHorV = fHor;
};
