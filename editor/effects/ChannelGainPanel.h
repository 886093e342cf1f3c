// The channel-gain panel of the set-volume and equalizer dialogs: eight vertical channel
// sliders with their short labels and level texts, and a link switched by two glyph buttons
// in one place (LockBitBtn while the link is on, UnLkBitBtn while it is off).
//
// While linked, a slider's change moves every other slider whose own Enabled flag is set to
// its position, in ascending order; the re-entry guard fNoSkip keeps those moves from copying
// further. Sliders of channels the file lacks sit in hidden panels but stay enabled and follow
// the link. The gain of slider N is minus its position (the level text shows it).
#pragma once
#include <functional>

#include "Buttons.h"
#include "EffectLayout.h"
#include "ExtCtrls.h"
#include "Sliders.h"
#include "StdCtrls.h"

struct TChannelGainStyle {
  const char* SliderPrefix = "GCh";  // slider names: GCh1TkBr ("EqGCh" in the equalizers)
  const char* PanelName = "GnDlgPnl1";
  int Min = -300, Max = 0;  // positions; the top end is Min
  int Start = -100;
  int PageSize = 5, Frequency = 10;
  int SliderHeight = 160;
  // Scale texts from top to bottom, on both sides of the slider row.
  const char* Scale[4] = {"300%", "200%", "100%", "0%"};
  int ScaleCount = 4;
  const char* StartLevel = "100";
  // At most this wide (0: as wide as eight full slots need); narrower slots then share it.
  int MaxWidth = 0;
};

class TChannelGainPanel {
 public:
  TChannelGainPanel(TWinControl* Parent, const TChannelGainStyle& Style);

  // Gives slot Slot (0-based) the width W: its panel, label, slider and level text.
  void SetSlotWidth(int Slot, int W);

  TPanel* GnDlgPnl;
  TStaticText* TitleSTxt;
  TPanel* ChPnl[kEffectChannels];         // Ch1Pnl .. Ch8Pnl
  TStaticText* ChLSTxt[kEffectChannels];  // Ch1LSTxt .. Ch8LSTxt
  TTrackBar* GChTkBr[kEffectChannels];    // GCh1TkBr .. GCh8TkBr
  TStaticText* GLvlST[kEffectChannels];   // GLvl1ST .. GLvl8ST
  TBitBtn* LockBitBtn;
  TBitBtn* UnLkBitBtn;

  bool fGainLocked = true;
  bool fNoSkip = true;

  // GCh1TkBrChange .. GCh8TkBrChange (Slot 0 to 7).
  void GChTkBrChange(int Slot);
  void LockBitBtnClick(TObject* Sender);
  void UnLkBitBtnClick(TObject* Sender);
  // Shows the link state: LockBitBtn while linked, UnLkBitBtn otherwise.
  void ShowLink(bool Locked);
  // Gain in percent (or the equalizer's position) of a slot: minus the position.
  int Gain(int Slot) const { return -GChTkBr[Slot]->Position(); }

  // Runs after every slider change, for a dialog that follows the sliders.
  std::function<void(int Slot)> OnGainChanged;

 private:
  TChannelGainStyle FStyle;
};

// The link glyphs, drawn in code: a closed and an open padlock.
void DrawLockGlyph(TBitmap* Glyph, bool Closed);
