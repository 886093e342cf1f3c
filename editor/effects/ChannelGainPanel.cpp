/*
 * Builds the channel-gain panel in code and handles its events. The constructor sizes a lowered
 * panel from the style and lays out the title, the scale texts, one sub-panel per channel and two
 * lock buttons sharing one spot. Each slider's change reaches GChTkBrChange with its slot.
 * GChTkBrChange and the lock clicks share fGainLocked and fNoSkip: the first says whether sliders
 * move together, and the second stops a copied move from copying again.
 */
#include "ChannelGainPanel.h"

#include <algorithm>

#include "Graphics.h"
#include "SysUtils.h"

namespace {

constexpr int kSlotLeft = 40;
constexpr int kSlotStep = 38;
constexpr int kSlotWidth = 35;
constexpr int kScaleRoom = 40;  // the scale texts right of the last slot

// Auto-size is off so the text keeps width W, which lets its centering line up with the slot under
// it.
TStaticText* GainText(TWinControl* Parent, const String& Caption, int L, int T, int W) {
  auto* t = new TStaticText(Parent);
  t->SetParent(Parent);
  t->SetAutoSize(false);
  t->SetAlignment(taCenter);
  t->SetBounds(L, T, W, 16);
  t->SetCaption(Caption);
  return t;
}

}  // namespace

void DrawLockGlyph(TBitmap* Glyph, bool Closed) {
  TBitmap b;
  b.SetSize(18, 18);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(TRect{0, 0, 18, 18});
  c->Pen()->SetColor(clBlack);
  c->Pen()->SetWidth(2);
  // The shackle: closed it meets the body on both sides, open it stands lifted to the right.
  const int lift = Closed ? 0 : 3;
  c->MoveTo(5, 9 - lift);
  c->LineTo(5, 4 - lift);
  c->LineTo(12, 4 - lift);
  // When closed, the right leg comes down to y 9, where the body starts; when open, it stops at 6,
  // leaving a 3-pixel gap above the body.
  c->LineTo(12, Closed ? 9 : 6);
  c->Pen()->SetWidth(1);
  c->Brush()->SetColor(Closed ? clYellow : clSilver);
  c->Rectangle(3, 9, 15, 17);
  c->Pen()->SetColor(clBlack);
  c->MoveTo(9, 12);
  c->LineTo(9, 15);
  Glyph->Assign(&b);
}

TChannelGainPanel::TChannelGainPanel(TWinControl* Parent, const TChannelGainStyle& Style) : FStyle(Style) {
  GnDlgPnl = new TPanel(Parent);
  GnDlgPnl->SetName(Style.PanelName);
  GnDlgPnl->SetParent(Parent);
  GnDlgPnl->SetBevelOuter(bvLowered);
  GnDlgPnl->SetCaption("");
  const int sliderTop = 48;
  const int h = sliderTop + Style.SliderHeight + 56;
  const int natural = kSlotLeft + kEffectChannels * kSlotStep + kScaleRoom;
  // Slots shrink only when MaxWidth is set and below the natural width. With eight channels and
  // MaxWidth 300, step is (300 - 40 - 40) / 8 = 27, slot is min(35, 24) = 24, and the panel is 40
  // + 216 + 40 = 296 wide.
  const int step = Style.MaxWidth > 0 && Style.MaxWidth < natural
                       ? (Style.MaxWidth - kSlotLeft - kScaleRoom) / kEffectChannels
                       : kSlotStep;
  const int slot = std::min(kSlotWidth, step - 3);
  const int w = kSlotLeft + kEffectChannels * step + kScaleRoom;
  GnDlgPnl->SetBounds(8, 8, w, h);
  TitleSTxt = GainText(GnDlgPnl, "Channel Gains:", 8, 6, 120);
  TitleSTxt->SetAlignment(taLeftJustify);
  TitleSTxt->SetHint("Channel gain sliders");
  for (int side = 0; side < 2; ++side) {
    const int x = side == 0 ? 2 : kSlotLeft + kEffectChannels * step;
    for (int k = 0; k < Style.ScaleCount; ++k) {
      // Spreads ScaleCount texts evenly over SliderHeight - 20 and lifts each by 8 to center it.
      // With the default height of 160 and 4 texts, the tops are 64, 110, 157 and 204.
      const int y = sliderTop + 24 + k * (Style.SliderHeight - 20) / (Style.ScaleCount - 1) - 8;
      GainText(GnDlgPnl, Style.Scale[k], x, y, 36);
    }
  }
  for (int s = 0; s < kEffectChannels; ++s) {
    const String n = IntToStr(s + 1);
    ChPnl[s] = new TPanel(GnDlgPnl);
    ChPnl[s]->SetName("Ch" + n + "Pnl");
    ChPnl[s]->SetParent(GnDlgPnl);
    ChPnl[s]->SetBevelOuter(bvNone);
    ChPnl[s]->SetCaption("");
    ChPnl[s]->SetBounds(kSlotLeft + s * step, 24, slot, Style.SliderHeight + 64);
    ChLSTxt[s] = GainText(ChPnl[s], "Ch" + n, 0, 2, slot);
    ChLSTxt[s]->SetName("Ch" + n + "LSTxt");
    ChLSTxt[s]->Font()->SetStyle({fsUnderline});
    ChLSTxt[s]->SetHint("Short Channel Label");
    GChTkBr[s] = new TTrackBar(ChPnl[s]);
    GChTkBr[s]->SetName(String(Style.SliderPrefix) + n + "TkBr");
    GChTkBr[s]->SetParent(ChPnl[s]);
    GChTkBr[s]->SetOrientation(trVertical);
    GChTkBr[s]->SetBounds(0, 22, slot, Style.SliderHeight + 16);
    GChTkBr[s]->SetRange(Style.Min, Style.Max);
    GChTkBr[s]->SetPageSize(Style.PageSize);
    GChTkBr[s]->SetFrequency(Style.Frequency);
    GChTkBr[s]->SetTickMarks(tmBoth);
    // The start position is set before OnChange is attached below, so it runs no handler; the
    // level text shows Style.StartLevel instead.
    GChTkBr[s]->SetPosition(Style.Start);
    GChTkBr[s]->SetHint("Channel Gain CH" + n);
    GLvlST[s] = GainText(ChPnl[s], Style.StartLevel, 0, Style.SliderHeight + 42, slot);
    GLvlST[s]->SetName("GLvl" + n + "ST");
    GLvlST[s]->SetHint("Channel Cut/Boost db level");
    GChTkBr[s]->OnChange = [this, s](TObject*) { GChTkBrChange(s); };
    // Only slot 0 starts shown. Hiding and disabling the panel leaves the slider's own Enabled
    // flag set, which is what the link checks, so hidden sliders still follow it.
    if (s > 0) {
      ChPnl[s]->SetVisible(false);
      ChPnl[s]->SetEnabled(false);
    }
  }
  LockBitBtn = new TBitBtn(GnDlgPnl);
  LockBitBtn->SetName("LockBitBtn");
  LockBitBtn->SetParent(GnDlgPnl);
  LockBitBtn->SetBounds(8, h - 30, 26, 26);
  LockBitBtn->SetCaption("");
  DrawLockGlyph(LockBitBtn->Glyph(), true);
  UnLkBitBtn = new TBitBtn(GnDlgPnl);
  UnLkBitBtn->SetName("UnLkBitBtn");
  UnLkBitBtn->SetParent(GnDlgPnl);
  UnLkBitBtn->SetBounds(8, h - 30, 26, 26);
  UnLkBitBtn->SetCaption("");
  DrawLockGlyph(UnLkBitBtn->Glyph(), false);
  LockBitBtn->OnClick = [this](TObject* s) { LockBitBtnClick(s); };
  UnLkBitBtn->OnClick = [this](TObject* s) { UnLkBitBtnClick(s); };
  // Both buttons sit at the same bounds, and ShowLink leaves only one visible: at first the closed
  // lock, since fGainLocked starts true.
  ShowLink(fGainLocked);
}

void TChannelGainPanel::ShowLink(bool Locked) {
  LockBitBtn->SetVisible(Locked);
  LockBitBtn->SetEnabled(Locked);
  UnLkBitBtn->SetVisible(!Locked);
  UnLkBitBtn->SetEnabled(!Locked);
}

void TChannelGainPanel::GChTkBrChange(int Slot) {
  const int pos = GChTkBr[Slot]->Position();
  GLvlST[Slot]->SetCaption(IntToStr(-pos));
  // Position -100 shows 100 in the level text. Clearing fNoSkip first makes the handlers run by
  // the copied moves skip this block, so each other slider moves only once.
  if (fGainLocked && fNoSkip) {
    fNoSkip = false;
    // Each move runs that slider's own handler, which copies nothing further now.
    for (int m = 0; m < kEffectChannels; ++m)
      if (m != Slot && GChTkBr[m]->Enabled()) GChTkBr[m]->SetPosition(pos);
    fNoSkip = true;
  }
  if (OnGainChanged) OnGainChanged(Slot);
}

// The closed lock is shown while linked, so clicking it unlinks; no slider moves.
void TChannelGainPanel::LockBitBtnClick(TObject*) {
  fGainLocked = false;
  ShowLink(false);
}

void TChannelGainPanel::UnLkBitBtnClick(TObject*) {
  fGainLocked = true;
  ShowLink(true);
  // Channel 1's position to every other enabled slider, by the link rule.
  const int pos = GChTkBr[0]->Position();
  // With fNoSkip cleared, each moved slider's handler only updates its own level text and calls
  // OnGainChanged.
  fNoSkip = false;
  for (int m = 1; m < kEffectChannels; ++m)
    if (GChTkBr[m]->Enabled()) GChTkBr[m]->SetPosition(pos);
  fNoSkip = true;
}

void TChannelGainPanel::SetSlotWidth(int Slot, int W) {
  ChPnl[Slot]->SetWidth(W);
  for (TControl* c : {static_cast<TControl*>(ChLSTxt[Slot]), static_cast<TControl*>(GChTkBr[Slot]),
                      static_cast<TControl*>(GLvlST[Slot])})
    c->SetWidth(W);
}
