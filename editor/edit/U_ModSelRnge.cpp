// Built in code: the value entry at the top, the stereo channel group or the multichannel
// check list below it, the buttons at the bottom (the command moves them per layout).
#include "U_ModSelRnge.h"

#include "EditDlgParts.h"
#include "SysUtils.h"

// When a channel table is given, the dialog copies it, keeps the count, fills the check list from
// it and keeps a copy of the list's item strings in InpStrLst; with nullptr the check list stays
// empty and Ext stays false.
TModSelRngeDlg::TModSelRngeDlg(TComponent* Owner, TInpChansArrPtr xInpChansArrPtr, Integer xNumChan)
    : TForm(Owner) {
  using namespace editdlg;
  Dialog(this, "ModSelRngeDlg", "Modify Range.....", 420, 240);
  ModRngPnl = Panel(this, this, "ModRngPnl", 8, 8, 404, 100);
  ModRngLbl = Label(this, ModRngPnl, "ModRngLbl", "Select Value:", 12, 12);
  ModRngEdit = Edit(this, ModRngPnl, "ModRngEdit", "0", 8, 100, 8, 100, "Enter New Sample Value ");
  // The track bar spans -8388608..8388607, the full signed 24-bit range.
  ValTrkBr = TrackBar(this, ModRngPnl, "ValTrkBr", 8, 40, 388, -8388608, 8388607, 1000);
  MnSTxt = StaticText(this, ModRngPnl, "MnSTxt", "Min", 12, 74);
  ZSTxt = StaticText(this, ModRngPnl, "ZSTxt", "0", 196, 74);
  MxSTxt = StaticText(this, ModRngPnl, "MxSTxt", "Max", 368, 74);
  DualChPnl = Panel(this, this, "DualChPnl", 8, 116, 404, 72);
  ModRngChnGrpBx =
      RadioGroup(this, DualChPnl, "ModRngChnGrpBx", "Choose Channel:", 8, 6, 388, 58, "Choose a Channel");
  ModRngChnGrpBx->SetColumns(3);
  for (const char* s : {"Left", "Right", "Both"}) ModRngChnGrpBx->Items()->Add(s);
  ModRngChnGrpBx->SetItemIndex(2);
  // Placed at the same top as the stereo panel so the two share one spot; it starts switched off
  // through ShowEnable, leaving the stereo panel in view.
  MultiChanPnl = Panel(this, this, "MultiChanPnl", 8, 116, 404, 226);
  ChSTxt1 = StaticText(this, MultiChanPnl, "ChSTxt1", "Choose Channels:", 12, 8);
  MultiChChkLstBx = CheckList(this, MultiChanPnl, "MultiChChkLstBx", 8, 30, 388, 154);
  SelBtn = Button(this, MultiChanPnl, "SelBtn", "Select All", 164, 192, mrNone);
  SelBtn->SetEnabled(false);
  ShowEnable(MultiChanPnl, false);
  OKBtn = Button(this, this, "OKBtn", "OK", 122, 204, mrOk, "Apply the Changes");
  CancelBtn = Button(this, this, "CancelBtn", "Cancel", 222, 204, mrCancel, "Cancel the Operation");
  // Only the form's direct children get help context 32 here; controls inside the panels are not
  // reached by this loop.
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->SetHelpContext(32);

  ValTrkBr->OnChange = [this](TObject* s) { ValTrkBrChange(s); };
  FollowEditWithBar(ModRngEdit, ValTrkBr);
  SelBtn->OnClick = [this](TObject* s) { SelBtnClick(s); };

  // Created whether or not a table was given, so the destructor can always delete it.
  InpStrLst = new TStringList;
  if (xInpChansArrPtr != nullptr) {
    Ext = true;
    InpChansArr = *xInpChansArrPtr;
    NumChan = xNumChan;
    FillChannelList(MultiChChkLstBx, InpChansArr, false);
    InpStrLst->Assign(*MultiChChkLstBx->Items());
  }
  DoCreate();
}

TModSelRngeDlg::~TModSelRngeDlg() {
  DoDestroy();
  delete InpStrLst;
}

void TModSelRngeDlg::ValTrkBrChange(TObject*) {
  // Moved from the edit (disabled meanwhile): what the user typed stays as typed.
  if (!ValTrkBr->Enabled()) return;
  ModRngEdit->SetText(IntToStr(ValTrkBr->Position()));
}

void TModSelRngeDlg::SelBtnClick(TObject*) {
  // Checks every item in the list, whatever was checked before.
  for (int k = 0; k < MultiChChkLstBx->Items()->Count(); ++k) MultiChChkLstBx->SetChecked(k, true);
}
