/*
 * Creates a control owned and parented by the given window control, names it, sizes it and returns
 * it, so the caller keeps the pointer. The slider builder also calls the text builder twice, so
 * each slider adds three named controls to its parent: itself and a "Min" and "Max" text below its
 * two ends.
 */
#include "EffectControls.h"

#include "Graphics.h"
#include "SysUtils.h"

TPanel* EffectPanel(TWinControl* Parent, const String& Name, int L, int T, int W, int H) {
  auto* p = new TPanel(Parent);
  p->SetName(Name);
  p->SetParent(Parent);
  p->SetBevelOuter(bvLowered);
  p->SetCaption("");
  p->SetBounds(L, T, W, H);
  return p;
}

TStaticText* EffectText(TWinControl* Parent, const String& Name, const String& Caption, int L, int T, int W) {
  auto* t = new TStaticText(Parent);
  t->SetName(Name);
  t->SetParent(Parent);
  t->SetAutoSize(false);
  // With auto-size off and the height fixed at 17, a long caption is clipped to W and does not
  // widen the text.
  t->SetBounds(L, T, W, 17);
  t->SetCaption(Caption);
  return t;
}

TEdit* EffectValueEdit(TWinControl* Parent, const String& Name, const String& Text, int MaxLen, int L,
                       int T) {
  auto* e = new TEdit(Parent);
  e->SetName(Name);
  e->SetParent(Parent);
  e->SetBounds(L, T, 48, 21);
  e->SetMaxLength(MaxLen);
  e->SetText(Text);
  // The value can't be typed into, and Tab skips the edit.
  e->SetReadOnly(true);
  e->SetTabStop(false);
  e->SetColor(clBtnFace);
  return e;
}

TTrackBar* EffectSlider(TWinControl* Parent, const String& Name, int L, int T, int W, int Min, int Max,
                        int Page, int Freq, const String& Hint, int Thumb) {
  auto* s = new TTrackBar(Parent);
  s->SetName(Name);
  s->SetParent(Parent);
  s->SetBounds(L, T, W, 26);
  s->SetRange(Min, Max);
  s->SetPageSize(Page);
  s->SetFrequency(Freq);
  s->SetThumbLength(Thumb);
  s->SetHint(Hint);
  EffectText(Parent, Name + "Min", "Min", L + 4, T + 26, 30);
  // For example, with L=10 and W=200 the "Max" text starts at 180, so its 30-pixel width ends
  // flush with the slider's right edge.
  EffectText(Parent, Name + "Max", "Max", L + W - 30, T + 26, 30);
  return s;
}
