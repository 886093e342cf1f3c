/*
 * Lays out the dialog's three panels. The FFT size group stays visible; the channel check list and
 * the Left/Right/Both group sit at the same place, and the check list starts switched off. When
 * given a channel table, the constructor fills the check list, and TickedChannels reads back the
 * items the user ticked.
 */
#include "U_SpecDlg.h"

#include "RestoreForms.h"

using restore_ui::Make;

void TSpecDlg1::BuildForm() {
  SetName("SpecDlg1");
  SetCaption("Spectrum Analyzer Parameters...");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(353);
  SetClientHeight(254);
  SetHelpContext(68);
  SetShowHint(true);

  FFTPnl = Make<TPanel>(this, this, "FFTPnl", 8, 8, 337, 121);
  FFTSzeRadGrp1 = Make<TRadioGroup>(this, FFTPnl, "FFTSzeRadGrp1", "Choose FFT Size:", 8, 8, 321, 105);
  FFTSzeRadGrp1->SetHint("Select an FFT Sample length");
  // A caller reads ItemIndex: 0 means 512 samples, 1 means 256 and 2 means 128.
  FFTSzeRadGrp1->Items()->Add("512 Sample FFT  (   85 or   93 Hz resolution )");
  FFTSzeRadGrp1->Items()->Add("256 Sample FFT  ( 171 or 186 Hz resolution )");
  FFTSzeRadGrp1->Items()->Add("128 Sample FFT  ( 339 or 369 Hz resolution )");
  FFTSzeRadGrp1->SetItemIndex(0);

  // This panel shares its top of 136 with DualChPnl; whoever shows the dialog decides which of the
  // two is visible.
  MultiChanPnl = Make<TPanel>(this, this, "MultiChanPnl", 8, 136, 337, 201);
  ChSTxt1 = Make<TStaticText>(this, MultiChanPnl, "ChSTxt1",
                              "Choose At Least ONE, But Not More Than TWO Channels !", 8, 8, 321, 17);
  ChSTxt1->Font()->SetColor(clRed);
  MultiChChkLstBx = Make<TCheckListBox>(this, MultiChanPnl, "MultiChChkLstBx", 8, 32, 321, 161);
  MultiChChkLstBx->SetColumns(2);
  MultiChChkLstBx->SetItemHeight(18);
  MultiChChkLstBx->SetColor(clBtnFace);
  restore_ui::Off(MultiChanPnl);

  DualChPnl = Make<TPanel>(this, this, "DualChPnl", 8, 136, 337, 65);
  ChnGrpBx = Make<TRadioGroup>(this, DualChPnl, "ChnGrpBx", "Choose Channel:", 8, 8, 321, 49);
  ChnGrpBx->SetHint("Choose a Channel");
  ChnGrpBx->SetColumns(3);
  ChnGrpBx->SetHelpContext(32);
  ChnGrpBx->Items()->Add("Left");
  ChnGrpBx->Items()->Add("Right");
  ChnGrpBx->Items()->Add("Both");
  // The default choice is Both, at index 2.
  ChnGrpBx->SetItemIndex(2);

  OKBtn = Make<TButton>(this, this, "OKBtn", "OK", 72, 216, 75, 25);
  OKBtn->SetDefault(true);
  OKBtn->SetModalResult(mrOk);
  CancelBtn = Make<TButton>(this, this, "CancelBtn", "Cancel", 208, 216, 75, 25);
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
}

TSpecDlg1::TSpecDlg1(TComponent* Owner, TInpChansArrPtr xInpChansArrPtr, Integer xNumChan) : TForm(Owner) {
  BuildForm();
  if (xInpChansArrPtr != nullptr) {
    Ext = true;
    // The whole table is copied, but only the first eight entries are listed.
    InpChansArr = *xInpChansArrPtr;
    NumChan = xNumChan;
    // The string list lives only while the check list is filled, so InpStrLst is nullptr at any
    // other time.
    InpStrLst = new TStringList;
    for (int i = 0; i < 8; ++i)
      if (InpChansArr[i].ChanEnum != 0) InpStrLst->Add(InpChansArr[i].ChanTxt);
    // A check list index counts only non-empty entries: if only entries 0 and 2 are set, item 1 is
    // table entry 2.
    MultiChChkLstBx->Items()->Assign(*InpStrLst);
    delete InpStrLst;
    InpStrLst = nullptr;
  }
  DoCreate();
}

TSpecDlg1::~TSpecDlg1() { DoDestroy(); }

// Returns an empty vector when no item is ticked.
std::vector<int> TickedChannels(const TCheckListBox* List) {
  std::vector<int> t;
  for (int i = 0; i < List->Count(); ++i)
    if (List->Checked(i)) t.push_back(i);
  return t;
}
