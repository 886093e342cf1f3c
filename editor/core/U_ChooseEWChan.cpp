// Built in code: two channel groups of three columns (18 speakers fit in six rows), the
// playback choice below them, OK and Cancel at the bottom.
#include "U_ChooseEWChan.h"

void TChooseEWChanDlg::BuildForm() {
  SetName("ChooseEWChanDlg");
  SetCaption("Choose Display Channels Dialog...");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(536);
  SetClientHeight(426);

  OKBtn = new TButton(this);
  OKBtn->SetName("OKBtn");
  OKBtn->SetParent(this);
  OKBtn->SetCaption("OK");
  OKBtn->SetDefault(true);
  OKBtn->SetModalResult(mrOk);
  OKBtn->SetBounds(184, 390, 75, 25);

  CancelBtn = new TButton(this);
  CancelBtn->SetName("CancelBtn");
  CancelBtn->SetParent(this);
  CancelBtn->SetCaption("Cancel");
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
  CancelBtn->SetBounds(276, 390, 75, 25);

  TopChRGrp = new TRadioGroup(this);
  TopChRGrp->SetName("TopChRGrp");
  TopChRGrp->SetParent(this);
  TopChRGrp->SetCaption(" Choose Top Trace Channel: ");
  TopChRGrp->SetColumns(3);
  TopChRGrp->SetBounds(8, 8, 520, 144);

  BotChRGrp = new TRadioGroup(this);
  BotChRGrp->SetName("BotChRGrp");
  BotChRGrp->SetParent(this);
  BotChRGrp->SetCaption(" Choose Bottom Trace Channel: ");
  BotChRGrp->SetColumns(3);
  BotChRGrp->SetBounds(8, 160, 520, 144);
  // The bottom group starts hidden and disabled, so a one-channel file shows only the top group.
  // The constructor turns it back on when NumChan is above 1.
  BotChRGrp->SetVisible(false);
  BotChRGrp->SetEnabled(false);

  PlayCoiceRGrp = new TRadioGroup(this);
  PlayCoiceRGrp->SetName("PlayCoiceRGrp");
  PlayCoiceRGrp->SetParent(this);
  PlayCoiceRGrp->SetCaption(" Choose Playback Option: ");
  PlayCoiceRGrp->SetBounds(8, 312, 520, 68);
  PlayCoiceRGrp->Items()->Add("\"Hear What You See\" (Selected Channels Above)");
  PlayCoiceRGrp->Items()->Add("Direct Sound (Full Multi-Channel - If Supported/Configured)");
  // The first playback choice is preselected; the caller may set another ItemIndex before showing
  // the dialog.
  PlayCoiceRGrp->SetItemIndex(0);
}

TChooseEWChanDlg::TChooseEWChanDlg(TComponent* Owner, TInpChansArrPtr xInpChansArrPtr, Integer xNumChan)
    : TForm(Owner) {
  // BuildForm must run first, because the groups filled below do not exist before it.
  BuildForm();
  if (xInpChansArrPtr != nullptr) InpChansArr = *xInpChansArrPtr;
  NumChan = xNumChan;
  InpStrLst = new TStringList;
  // Entries whose ChanEnum is 0 are skipped. A group's item index therefore counts only the
  // non-empty entries, and it matches the table index only while no empty entry comes before it.
  for (const TExtensChans& e : InpChansArr) {
    if (e.ChanEnum != 0) InpStrLst->Add(e.ChanTxt);
  }
  TopChRGrp->Items()->Assign(*InpStrLst);
  TopChRGrp->SetItemIndex(0);
  if (NumChan > 1) {
    BotChRGrp->SetVisible(true);
    BotChRGrp->SetEnabled(true);
    BotChRGrp->Items()->Assign(*InpStrLst);
    // Index 1 preselects the second listed channel, so the two traces start on different channels.
    BotChRGrp->SetItemIndex(1);
  }
  DoCreate();
}

// The string list has no owner, so the dialog frees it itself; the controls are freed by the form
// that owns them.
TChooseEWChanDlg::~TChooseEWChanDlg() {
  DoDestroy();
  delete InpStrLst;
}
