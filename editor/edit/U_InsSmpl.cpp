// Built in code: the value entry on top, the length entry below it, the note and the buttons.
#include "U_InsSmpl.h"

#include "EditDlgParts.h"
#include "SysUtils.h"

TInsDlg1::TInsDlg1(TComponent* Owner) : TForm(Owner) {
  using namespace editdlg;
  Dialog(this, "InsDlg1", "Insert Samples", 440, 336);
  ValPnl = Panel(this, this, "ValPnl", 8, 8, 424, 100);
  ValLbl = Label(this, ValPnl, "ValLbl", "Select Sample Value to Insert:", 12, 12);
  ValEdit = Edit(this, ValPnl, "ValEdit", "0", 8, 200, 8, 100, "Enter New Sample Value ");
  ValEdit->SetHelpContext(32);
  // The full signed 24-bit range; InsAsk narrows Min and Max to the file's read type before the
  // dialog is shown.
  ValTrkBr = TrackBar(this, ValPnl, "ValTrkBr", 8, 40, 408, -8388608, 8388607, 1000);
  ValTrkBr->SetHelpContext(33);
  MnSTxt = StaticText(this, ValPnl, "MnSTxt", "Min", 12, 74);
  ZSTxt = StaticText(this, ValPnl, "ZSTxt", "0", 206, 74);
  MxSTxt = StaticText(this, ValPnl, "MxSTxt", "Max", 388, 74);
  LenPnl = Panel(this, this, "LenPnl", 8, 116, 424, 150);
  InsTmeGrp1 = RadioGroup(this, LenPnl, "InsTmeGrp1", " Choose Length Format: ", 8, 6, 408, 92,
                          "Choose a Time Format");
  InsTmeGrp1->SetHelpContext(33);
  // The item order sets the unit index InsAsk reads: 0 samples, 1 bytes, 2 milliseconds, with
  // these maxima enforced there.
  for (const char* s : {"Samples               172,800,000 max", "Bytes                 4,147,200,000 max",
                        "Milliseconds              1,800,000 max"})
    InsTmeGrp1->Items()->Add(s);
  InsTmeGrp1->SetItemIndex(0);
  InsLgthEditLabel1 = Label(this, LenPnl, "InsLgthEditLabel1", "Enter Length to Insert:", 12, 114);
  // Starts at "1", the smallest length InsAsk accepts; it is reset to "1" after each refused
  // length.
  LenEdit = Edit(this, LenPnl, "LenEdit", "1", 9, 200, 110, 120, "Number of Samples/Bytes/msec  to Insert");
  LenEdit->SetHelpContext(33);
  StaticText1 = StaticText(this, this, "StaticText1",
                           "** Max Values Based on File Size of 30min of 96khz 8ch 24bit Audio", 12, 272);
  Button1 = Button(this, this, "Button1", "OK", 134, 300, mrOk, "Apply Changes");
  Button2 = Button(this, this, "Button2", "Cancel", 234, 300, mrCancel, "Cancel Operation");
  Button1->SetHelpContext(33);
  Button2->SetHelpContext(33);
  ValTrkBr->OnChange = [this](TObject* s) { ValTrkBrChange(s); };
  // The bar's handler is set first, so edit-driven moves do not overwrite the typed text.
  FollowEditWithBar(ValEdit, ValTrkBr);
  DoCreate();
}

void TInsDlg1::ValTrkBrChange(TObject*) {
  // Moved from the edit (disabled meanwhile): what the user typed stays as typed.
  if (!ValTrkBr->Enabled()) return;
  // For example, a bar at -1000 writes "-1000", which InsAsk parses and checks against the file's
  // bit depth.
  ValEdit->SetText(IntToStr(ValTrkBr->Position()));
}
