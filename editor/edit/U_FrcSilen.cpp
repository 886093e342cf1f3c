// Built in code: the stereo channel group and the multichannel panel share one place (the
// command shows one of them), the buttons below.
#include "U_FrcSilen.h"

#include "EditDlgParts.h"

TFrcSilDlg::TFrcSilDlg(TComponent* Owner, TInpChansArrPtr xInpChansArrPtr, Integer xNumChan)
    : TChanListDlg(Owner) {
  using namespace editdlg;
  Dialog(this, "FrcSilDlg", "Force to Silence", 420, 124);
  SetBorderIcons(TBorderIcons{});
  DualChPnl = Panel(this, this, "DualChPnl", 8, 8, 404, 72);
  PCMChnGrpBx = PcmChannelGroup(DualChPnl);
  BuildChanList(8, 8, 404, 246, xInpChansArrPtr, xNumChan, true);
  SelBtn = Button(this, MultiChanPnl, "SelBtn", "Deselect All", 164, 212, mrNone);
  SelBtn->SetEnabled(false);
  ShowEnable(MultiChanPnl, false);
  OkBtn = Button(this, this, "OkBtn", "OK", 122, 90, mrOk, "Apply Changes");
  CancelBtn = Button(this, this, "CancelBtn", "Cancel", 222, 90, mrCancel, "Abort the Operation");
  OkBtn->SetHelpContext(35);
  CancelBtn->SetHelpContext(35);
  SelBtn->OnClick = [this](TObject* s) { SelBtnClick(s); };
  DoCreate();
}

void TFrcSilDlg::SelBtnClick(TObject*) { UncheckAll(); }
