// Built in code: the channel panel with the red note, the buttons below.
#include "U_Cross.h"

#include "EditDlgParts.h"

TCrossChanDlg::TCrossChanDlg(TComponent* Owner, TInpChansArrPtr xInpChansArrPtr, Integer xNumChan)
    : TChanListDlg(Owner) {
  using namespace editdlg;
  Dialog(this, "CrossChanDlg", "Cross Fade Channel Select Dialog...", 420, 292);
  BuildChanList(8, 8, 404, 240, xInpChansArrPtr, xNumChan, false);
  ChSTxt = StaticText(this, MultiChanPnl, "ChSTxt", "Choose exactly TWO Channels to Crossfade", 12, 212);
  ChSTxt->Font()->SetColor(clRed);
  OKBtn = Button(this, this, "OKBtn", "OK", 122, 256, mrOk);
  CancelBtn = Button(this, this, "CancelBtn", "Cancel", 222, 256, mrCancel);
  DoCreate();
}
