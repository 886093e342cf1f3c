// Built in code: the mode on top, the stereo channel group or the multichannel panel below
// it, then the reduction with its edit and track bar, the buttons at the bottom.
#include "U_Fade.h"

#include "EditDlgParts.h"
#include "SysUtils.h"

// The stereo group and the multichannel panel are built in overlapping places (both start at top
// 80), with the multichannel panel hidden at first; FadeInOut1Click shows one of them and, for
// MC16 or MC24 files, moves ReductPnl down below the list.
TFade1::TFade1(TComponent* Owner, TInpChansArrPtr xInpChansArrPtr, Integer xNumChan) : TChanListDlg(Owner) {
  using namespace editdlg;
  Dialog(this, "Fade1", "Fade Out/In", 420, 300);
  SetHelpContext(36);
  ModePnl = Panel(this, this, "ModePnl", 8, 8, 404, 64);
  ModeRGrp = RadioGroup(this, ModePnl, "ModeRGrp", "Choose Mode", 8, 4, 388, 54, "Choose Fade Mode");
  ModeRGrp->SetColumns(2);
  ModeRGrp->SetHelpContext(36);
  ModeRGrp->Items()->Add("Fade Out");
  ModeRGrp->Items()->Add("Fade In");
  ModeRGrp->SetItemIndex(0);
  DualChPnl = Panel(this, this, "DualChPnl", 8, 80, 404, 72);
  PCMChnGrpBx = PcmChannelGroup(DualChPnl);
  BuildChanList(8, 80, 404, 226, xInpChansArrPtr, xNumChan, true);
  SelBtn = Button(this, MultiChanPnl, "SelBtn", "Deselect All", 164, 192, mrNone);
  SelBtn->SetEnabled(false);
  ShowEnable(MultiChanPnl, false);
  ReductPnl = Panel(this, this, "ReductPnl", 8, 160, 404, 94);
  ReductLbl = Label(this, ReductPnl, "ReductLbl", "Select Reduction Value:", 12, 12);
  // The edit starts at "100", the same as the bar's position set below; FadeInOut1Click puts both
  // back to 100 after a refused entry.
  ReductValEdit = Edit(this, ReductPnl, "ReductValEdit", "100", 8, 180, 8, 80, "Enter New Sample Value ");
  ReductValEdit->SetHelpContext(32);
  // The bar's range of 1 to 100 matches the range FadeInOut1Click accepts from the edit, so any
  // bar position passes that check.
  ReductValTrkBr = TrackBar(this, ReductPnl, "ReductValTrkBr", 8, 36, 388, 1, 100, 5);
  ReductValTrkBr->SetTickStyle(tsAuto);
  ReductValTrkBr->SetFrequency(10);
  ReductValTrkBr->SetPosition(100);
  MnSTxt = StaticText(this, ReductPnl, "MnSTxt", "1", 14, 72);
  ZSTxt = StaticText(this, ReductPnl, "ZSTxt", "51", 194, 72);
  MxSTxt = StaticText(this, ReductPnl, "MxSTxt", "100", 370, 72);
  OkBtn = Button(this, this, "OkBtn", "Apply", 122, 266, mrOk, "Apply the Fade");
  CancelBtn = Button(this, this, "CancelBtn", "Cancel", 222, 266, mrCancel, "Abort Fade Operation");
  OkBtn->SetHelpContext(36);
  CancelBtn->SetHelpContext(36);
  SelBtn->OnClick = [this](TObject* s) { SelBtnClick(s); };
  ReductValTrkBr->OnChange = [this](TObject* s) { ReductValTrkBrChange(s); };
  // The bar's OnChange is already set, so typing in the edit moves the bar while the handler below
  // leaves the typed text alone.
  FollowEditWithBar(ReductValEdit, ReductValTrkBr);
  DoCreate();
}

// Only clears the checks; the command then refuses an empty channel set and shows the dialog
// again.
void TFade1::SelBtnClick(TObject*) { UncheckAll(); }

void TFade1::ReductValTrkBrChange(TObject*) {
  // Moved from the edit (disabled meanwhile): what the user typed stays as typed.
  if (!ReductValTrkBr->Enabled()) return;
  // For example, dragging the bar to 37 writes "37", which FadeInOut1Click reads back as the
  // reduction 37.
  ReductValEdit->SetText(IntToStr(ReductValTrkBr->Position()));
}
