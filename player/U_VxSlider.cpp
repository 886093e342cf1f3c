/*
 * Draws a bitmap slider into an off-screen scratch bitmap and copies that bitmap to the control's
 * canvas. Each setter changes state, then RenderSlider redraws the scratch bitmap, and ShowSlider
 * or Invalidate puts it on screen. The mouse handlers track the pointer for the highlight and turn
 * a left-button drag on the thumb into SetPos calls. OnChange fires once when a drag ends at a new
 * position.
 */
#include "U_VxSlider.h"

#include <algorithm>

TVxSlider::TVxSlider(TComponent* AOwner) : TCustomControl(AOwner), FSctchPd(new TBitmap) {
  PaintsItself();
  SetBounds(0, 0, 0, 0);
}

TVxSlider::~TVxSlider() {
  // The slider owns the bitmaps made by Store and frees them here. Any bitmap that was never set
  // is still null.
  delete ftrack;
  delete fThumb;
  delete fThumbClk;
  delete fThumbHL;
  delete FSctchPd;
}

void TVxSlider::Store(TBitmap*& Slot, const TBitmap* Value) {
  // A slot is created on first use, and later values are assigned into that same bitmap, so the
  // pointers the getters return do not change.
  if (Slot == nullptr) Slot = new TBitmap;
  Slot->Assign(Value);
}

void TVxSlider::SetTrack(const TBitmap* Value) {
  Store(ftrack, Value);
  // The scratch bitmap takes the track's size, so drawing the track covers the whole last frame.
  FSctchPd->SetSize(ftrack->Width(), ftrack->Height());
  RenderSlider();
}

void TVxSlider::SetThumb(const TBitmap* Value) {
  Store(fThumb, Value);
  // The pressed and highlighted images default to the plain thumb only if they are not set yet;
  // images set earlier are kept.
  if (fThumbHL == nullptr) Store(fThumbHL, Value);
  if (fThumbClk == nullptr) Store(fThumbClk, Value);
  RenderSlider();
}

void TVxSlider::SetThumbClk(const TBitmap* Value) {
  Store(fThumbClk, Value);
  RenderSlider();
}

void TVxSlider::SetThumbHL(const TBitmap* Value) {
  Store(fThumbHL, Value);
  RenderSlider();
}

void TVxSlider::SetMinimum(int Value) {
  if (Value == fMin) return;
  fMin = Value;
  // Only the bound that moved is clamped. SetPos clamps into the range whatever order the bounds
  // are in.
  if (fPos < fMin) fPos = fMin;
  RenderSlider();
  Invalidate();
}

void TVxSlider::SetMaximum(int Value) {
  if (Value == fMax) return;
  fMax = Value;
  if (fPos > fMax) fPos = fMax;
  RenderSlider();
  Invalidate();
}

void TVxSlider::SetPos(int Value) {
  // std::min and std::max keep clamp's low bound at or below its high one even when fMin exceeds
  // fMax. For example, fMin 100, fMax 0 and Value 150 give 100.
  fPos = std::clamp(Value, std::min(fMin, fMax), std::max(fMin, fMax));
  RenderSlider();
  ShowSlider();
}

void TVxSlider::SetHorV(THorV Value) {
  if (Value == fHorV) return;
  fHorV = Value;
  RenderSlider();
  Invalidate();
}

void TVxSlider::SetEnabled(bool Value) {
  TCustomControl::SetEnabled(Value);
  // A disabled slider hears no moves: the pointer is taken as gone until it moves again.
  if (!Value) FPointerIn = false;
  RenderSlider();
  ShowSlider();
}

void TVxSlider::TrackPointer(int X, int Y) {
  FPointer = TPoint{X, Y};
  FPointerIn = X >= 0 && Y >= 0 && X < Width() && Y < Height();
}

bool TVxSlider::PointerOnThumb() const {
  return FPointerIn && Enabled() && FThumbBounds.Contains(FPointer.x, FPointer.y);
}

void TVxSlider::RenderSlider() {
  // With an empty range or a missing bitmap the thumb cannot be placed, so the last frame stays
  // and the highlight is dropped.
  if (fMin == fMax || ftrack == nullptr || fThumb == nullptr) {
    FHiLite = false;
    return;
  }
  TCanvas* c = FSctchPd->Canvas();
  c->Draw(0, 0, ftrack);
  const TSliderLayout l = SliderLayout(ftrack->Width(), fThumb->Width(), fThumb->Height(), fPos, fMin, fMax);
  FThumbBounds = l.ThumbBounds;
  // Drawn where the thumb is now: a thumb that moved from under the pointer is no longer lit.
  if (!MDragging) FHiLite = PointerOnThumb();
  // The pressed image wins over the highlighted one, which wins over the plain one.
  const TBitmap* t = MDragging ? fThumbClk : (FHiLite ? fThumbHL : fThumb);
  c->Draw(l.X, 2, t);
}

void TVxSlider::ShowSlider() {
  if (Canvas() != nullptr) Canvas()->Draw(0, 0, FSctchPd);
}

void TVxSlider::Paint() { ShowSlider(); }

void TVxSlider::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // A drag starts only from a left press inside the thumb as last drawn. Its start point and start
  // position are what each drag step is measured from.
  if (Button == mbLeft && FThumbBounds.Contains(X, Y)) {
    MDragging = true;
    MDraggingPt = TPoint{X, Y};
    MDraggingPos = fPos;
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TVxSlider::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  TrackPointer(X, Y);
  if (!MDragging) {
    // The slider is redrawn only when the highlight would change, not on every move.
    if (PointerOnThumb() != FHiLite) {
      RenderSlider();
      ShowSlider();
    }
    return;
  }
  if (ftrack == nullptr || fThumb == nullptr) return;
  if (fHorV == fHor)
    SetPos(SliderDragH(MDraggingPos, MDraggingPt.x, X, fMin, fMax, ftrack->Width(), fThumb->Width()));
  else
    SetPos(SliderDragV(MDraggingPos, MDraggingPt.y, Y, fMin, fMax, ftrack->Height(), fThumb->Height()));
}

void TVxSlider::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The host's OnMouseUp may end the drag itself (it clears MDragging); the thumb is drawn
  // again either way, lit only when the button is let go over it.
  TCustomControl::MouseUp(Button, Shift, X, Y);
  TrackPointer(X, Y);
  if (Button == mbLeft && MDragging) {
    MDragging = false;
    // OnChange fires once per drag, and only when the drag ended at a different position.
    if (fPos != MDraggingPos && OnChange) OnChange(this);
  }
  RenderSlider();
  ShowSlider();
}

void TVxSlider::MouseLeave() {
  TCustomControl::MouseLeave();
  FPointerIn = false;
  if (!FHiLite) return;
  RenderSlider();
  ShowSlider();
}
