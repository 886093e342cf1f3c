// Built in code: a status panel above a clipping panel; the indicators start green and
// the loops that use the window paint them red when a channel clips.
#include "U_Wait.h"

namespace {

// Creates a fixed-size text 17 pixels high. The form owns it and frees it, while Parent decides
// which panel shows it.
TStaticText* WaitMakeText(TForm* Form, TWinControl* Parent, const char* Name, const char* Caption, int Left,
                          int Top, int Width) {
  auto* t = new TStaticText(Form);
  t->SetName(Name);
  t->SetParent(Parent);
  t->SetAutoSize(false);
  t->SetBounds(Left, Top, Width, 17);
  t->SetCaption(Caption);
  return t;
}

// Creates a 17-pixel circle. It follows the same split as the texts: the form owns it and the
// panel shows it.
TShape* WaitMakeIndicator(TForm* Form, TWinControl* Parent, const char* Name, int Left, int Top) {
  auto* s = new TShape(Form);
  s->SetName(Name);
  s->SetParent(Parent);
  s->SetShape(stCircle);
  s->SetBounds(Left, Top, 17, 17);
  s->Brush()->SetColor(clGreen);
  return s;
}

}  // namespace

TWaitDlg1::TWaitDlg1(TComponent* Owner) : TForm(Owner) {
  SetName("WaitDlg1");
  SetCaption("Processing...");
  SetHint("Progress Dialog");
  SetShowHint(true);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(330);
  SetClientHeight(186);

  // The status panel spans 8 to 80 and the clip panel 88 to 178, which fits in the 186-pixel
  // client height.
  WaitStatPnl1 = new TPanel(this);
  WaitStatPnl1->SetName("WaitStatPnl1");
  WaitStatPnl1->SetParent(this);
  WaitStatPnl1->SetBounds(8, 8, 314, 72);
  WaitStatPnl1->SetBevelOuter(bvLowered);
  WaitStatPnl1->SetHint("Progress indicator");
  WaitStatPnl1->SetShowHint(true);
  WaitText1 = WaitMakeText(this, WaitStatPnl1, "WaitText1", "Processing Sample:", 12, 8, 290);
  WaitText2 = WaitMakeText(this, WaitStatPnl1, "WaitText2", "Please Wait...", 12, 28, 290);
  // The third status line starts empty, for the operation to fill.
  WaitText3 = WaitMakeText(this, WaitStatPnl1, "WaitText3", "", 12, 48, 290);

  ClipPnl1 = new TPanel(this);
  ClipPnl1->SetName("ClipPnl1");
  ClipPnl1->SetParent(this);
  ClipPnl1->SetBounds(8, 88, 314, 90);
  ClipPnl1->SetBevelOuter(bvLowered);
  ClipPnl1->SetHint("Clipping indicator");
  ClipPnl1->SetShowHint(true);
  // Each indicator shares a row with its channel's caption: the left one at top 10, the right one
  // at top 50. The clipped-sample captions sit 18 pixels below each.
  LClipInd1 = WaitMakeIndicator(this, ClipPnl1, "LClipInd1", 12, 10);
  RClipInd1 = WaitMakeIndicator(this, ClipPnl1, "RClipInd1", 12, 50);
  LClipStatTxt1 = WaitMakeText(this, ClipPnl1, "LClipStatTxt1", "Left Clip Indicater", 38, 10, 150);
  LClipSmplStatTxt1 = WaitMakeText(this, ClipPnl1, "LClipSmplStatTxt1", "Left Clipped Samples:", 38, 28, 150);
  RClipStatTxt1 = WaitMakeText(this, ClipPnl1, "RClipStatTxt1", "Right Clip Indicater", 38, 50, 150);
  RClipSmplStatTxt1 =
      WaitMakeText(this, ClipPnl1, "RClipSmplStatTxt1", "Right Clipped Samples:", 38, 68, 150);
  // The clip counts start at "0" in a column at left 196, on the same rows as their "Clipped
  // Samples" captions.
  LClipCntStatTxt1 = WaitMakeText(this, ClipPnl1, "LClipCntStatTxt1", "0", 196, 28, 100);
  RClipCntStatTxt1 = WaitMakeText(this, ClipPnl1, "RClipCntStatTxt1", "0", 196, 68, 100);

  // Called once every control exists.
  DoCreate();
}
