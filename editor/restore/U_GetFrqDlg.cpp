/*
 * Builds the frequency-query dialogs. In TGetFreqDlg1 the user picks an FFT size, then a bin on a
 * scroll bar whose position times gFreqStep gives the frequency shown. Choosing a size recomputes
 * the step from gSampleRate and resets the bar. TShowFreqDlg shows the result, with its channel
 * rows starting hidden and disabled.
 */
#include "U_GetFrqDlg.h"

#include <cmath>

#include "RestoreForms.h"
#include "SpectrumColumns.h"
#include "SysUtils.h"

using restore_ui::Make;

void TGetFreqDlg1::BuildForm() {
  SetName("GetFreqDlg1");
  SetCaption("Get Frequency Parms...");
  SetHelpContext(67);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(353);
  SetClientHeight(288);

  FFTSzRadGrp1 = Make<TRadioGroup>(this, this, "FFTSzRadGrp1", "Choose FFT Size:", 8, 8, 337, 113);
  FFTSzRadGrp1->Items()->Add("512 Sample FFT ( Best Resolution )");
  FFTSzRadGrp1->Items()->Add("256 Sample FFT");
  FFTSzRadGrp1->Items()->Add("128 Sample FFT");
  FFTSzRadGrp1->Items()->Add("  64 Sample FFT ( Worst Resolution )");
  FFTSzRadGrp1->SetItemIndex(0);
  FrqLbl1 = Make<TLabel>(this, this, "FrqLbl1", "Frequency:", 8, 132, 64, 17);
  FrqEdit1 = Make<TEdit>(this, this, "FrqEdit1", 80, 128, 64, 21);
  FrqEdit1->SetReadOnly(true);
  FrqEdit1->SetMaxLength(5);
  FrqScrlBr1 = Make<TScrollBar>(this, this, "FrqScrlBr1", 8, 156, 337, 17);
  FrqScrlBr1->SetMin(1);
  DualChPnl = Make<TPanel>(this, this, "DualChPnl", 8, 180, 337, 65);
  ChnGrpBx = Make<TRadioGroup>(this, DualChPnl, "ChnGrpBx", "Choose Channel:", 8, 8, 321, 49);
  ChnGrpBx->SetColumns(3);
  ChnGrpBx->SetHelpContext(32);
  ChnGrpBx->Items()->Add("Left");
  ChnGrpBx->Items()->Add("Right");
  ChnGrpBx->Items()->Add("Both");
  ChnGrpBx->SetItemIndex(2);
  // Placed at DualChPnl's origin and hidden at first, so the two panels share one spot.
  MultiChanPnl = Make<TPanel>(this, this, "MultiChanPnl", 8, 180, 337, 240);
  ChSTxt1 = Make<TStaticText>(this, MultiChanPnl, "ChSTxt1",
                              "Choose At Least ONE, But Not More Than TWO Channels !", 8, 8, 321, 17);
  ChSTxt1->Font()->SetColor(clRed);
  MultiChChkLstBx = Make<TCheckListBox>(this, MultiChanPnl, "MultiChChkLstBx", 8, 32, 321, 200);
  MultiChChkLstBx->SetColumns(2);
  MultiChanPnl->SetVisible(false);
  OKBtn = Make<TButton>(this, this, "OKBtn", "OK", 72, 256, 75, 25);
  OKBtn->SetDefault(true);
  OKBtn->SetModalResult(mrOk);
  CancelBtn = Make<TButton>(this, this, "CancelBtn", "Cancel", 208, 256, 75, 25);
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);

  FrqScrlBr1->OnChange = [this](TObject* s) { FrqScrlBr1Change(s); };
  FFTSzRadGrp1->OnClick = [this](TObject* s) { FFTSzRadGrp1Click(s); };
}

TGetFreqDlg1::TGetFreqDlg1(TComponent* Owner, TInpChansArrPtr xInpChansArrPtr, Integer xNumChan)
    : TForm(Owner) {
  BuildForm();
  fNumChan = xNumChan;
  // A null pointer leaves the check list empty.
  if (xInpChansArrPtr != nullptr) {
    fExt = true;
    fInpChansArr = *xInpChansArrPtr;
    TStringList Names;
    // Out of the eight slots, only entries with a nonzero ChanEnum are listed, in array order.
    for (int i = 0; i < 8; ++i)
      if (fInpChansArr[i].ChanEnum != 0) Names.Add(fInpChansArr[i].ChanTxt);
    MultiChChkLstBx->Items()->Assign(Names);
  }
  DoCreate();
}

TGetFreqDlg1::~TGetFreqDlg1() { DoDestroy(); }

int TGetFreqDlg1::FftLength() const {
  // Item 0, and any index outside 1 to 3, gives 512.
  switch (FFTSzRadGrp1->ItemIndex()) {
    case 1:
      return 256;
    case 2:
      return 128;
    case 3:
      return 64;
    default:
      return 512;
  }
}

void TGetFreqDlg1::FrqScrlBr1Change(TObject*) {
  // At 44,100 Hz and N = 512 the step is about 85.8, so position 10 gives about 857.97, shown
  // truncated as "857".
  fFreq = static_cast<float>(FrqScrlBr1->Position() * static_cast<double>(gFreqStep));
  FrqEdit1->SetText(IntToStr(static_cast<Int64>(std::trunc(fFreq))));
}

void TGetFreqDlg1::FFTSzRadGrp1Click(TObject*) {
  fTmpSR = gSampleRate;
  const int N = FftLength();
  // Position 1 stands for one step, so the edit is set to trunc(gFreqStep), the value
  // FrqScrlBr1Change would show there. The bar's last position is N / 2 + 1, for example 257 for N
  // = 512.
  gFreqStep = FreqQueryStep(fTmpSR, N);
  FrqScrlBr1->SetPosition(1);
  FrqScrlBr1->SetMax(N / 2 + 1);
  FrqEdit1->SetText(IntToStr(static_cast<Int64>(std::trunc(gFreqStep))));
}

TShowFreqDlg::TShowFreqDlg(TComponent* Owner) : TForm(Owner) {
  SetName("ShowFreqDlg");
  SetCaption("Show Freq Magnitude...");
  SetHelpContext(67);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(305);
  SetClientHeight(130);
  StaticText1 = Make<TStaticText>(this, this, "StaticText1", "Frequency:", 16, 12, 270, 17);
  StaticText2 = Make<TStaticText>(this, this, "StaticText2", "Left Channel Magnitude:", 16, 40, 174, 17);
  LMagStatTxt = Make<TStaticText>(this, this, "LMagStatTxt", "0", 192, 40, 100, 17);
  StaticText3 = Make<TStaticText>(this, this, "StaticText3", "Right Channel Magnitude:", 16, 64, 174, 17);
  RMagStatTxt = Make<TStaticText>(this, this, "RMagStatTxt", "0", 192, 64, 100, 17);
  for (TControl* c : {static_cast<TControl*>(StaticText2), static_cast<TControl*>(LMagStatTxt),
                      static_cast<TControl*>(StaticText3), static_cast<TControl*>(RMagStatTxt)})
    restore_ui::Off(c);
  OKBtn = Make<TButton>(this, this, "OKBtn", "OK", 115, 96, 75, 25);
  OKBtn->SetDefault(true);
  OKBtn->SetModalResult(mrOk);
  DoCreate();
}

TShowFreqDlg::~TShowFreqDlg() { DoDestroy(); }
