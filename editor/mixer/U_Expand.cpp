// Built in code: the amount edit, the unit choice, OK and Cancel.
#include "U_Expand.h"

#include "MxrModel.h"
#include "SysUtils.h"

// Builds the expansion dialog in code and converts the edit's amount when the unit changes.
// Switching to Milliseconds turns the samples shown into milliseconds at SRate, and switching back
// turns them into samples. The caller sets SRate before showing the dialog and reads ExpEdit1 and
// TimeRGrp1 after OK. FShownUnit records which unit the text is in, so a click on the unit already
// shown changes nothing.
TExpDlg::TExpDlg(TComponent* Owner) : TForm(Owner) {
  SetName("ExpDlg");
  SetCaption("File Expansion.....");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(260);
  SetClientHeight(150);

  ExpSTxt1 = new TStaticText(this);
  ExpSTxt1->SetName("ExpSTxt1");
  ExpSTxt1->SetParent(this);
  ExpSTxt1->SetCaption("Expand Output By:");
  ExpSTxt1->SetBounds(12, 14, 110, 17);

  ExpEdit1 = new TEdit(this);
  ExpEdit1->SetName("ExpEdit1");
  ExpEdit1->SetParent(this);
  ExpEdit1->SetMaxLength(8);
  ExpEdit1->SetText("44100");
  ExpEdit1->SetBounds(12, 34, 110, 21);

  TimeRGrp1 = new TRadioGroup(this);
  TimeRGrp1->SetName("TimeRGrp1");
  TimeRGrp1->SetParent(this);
  TimeRGrp1->SetCaption(" Units: ");
  TimeRGrp1->Items()->Add("Samples");
  TimeRGrp1->Items()->Add("Milliseconds");
  TimeRGrp1->SetItemIndex(0);
  TimeRGrp1->SetBounds(136, 8, 112, 64);
  TimeRGrp1->OnClick = [this](TObject* s) { TimeRGrp1Click(s); };

  OKBtn = new TButton(this);
  OKBtn->SetName("OKBtn");
  OKBtn->SetParent(this);
  OKBtn->SetCaption("OK");
  OKBtn->SetDefault(true);
  OKBtn->SetModalResult(mrOk);
  OKBtn->SetBounds(44, 108, 75, 25);

  CancelBtn = new TButton(this);
  CancelBtn->SetName("CancelBtn");
  CancelBtn->SetParent(this);
  CancelBtn->SetCaption("Cancel");
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
  CancelBtn->SetBounds(140, 108, 75, 25);

  DoCreate();
}

void TExpDlg::TimeRGrp1Click(TObject*) {
  const int unit = TimeRGrp1->ItemIndex();
  // The guard also stops the rerun that SetItemIndex causes below from converting a number that is
  // already in the new unit.
  if (unit == FShownUnit) return;
  FShownUnit = unit;
  const auto n = MxrParseInt(ExpEdit1->Text());
  // A rate of zero or less is passed to the conversions as 0.
  const auto rate = static_cast<std::uint32_t>(SRate > 0 ? SRate : 0);
  if (unit == 1) {
    if (n) {
      ExpEdit1->SetText(IntToStr(MxrSamplesToMs(*n, rate)));
    } else {
      // An unreadable amount is replaced by 1000 ms, and the group goes back to Samples. The rerun
      // then turns the 1000 ms into a second's worth of samples at SRate.
      ExpEdit1->SetText("1000");
      TimeRGrp1->SetItemIndex(0);  // runs this handler again: one second in samples
    }
  } else if (unit == 0) {
    if (n) {
      ExpEdit1->SetText(IntToStr(MxrMsToSamples(*n, rate)));
    } else {
      // An unreadable amount becomes SRate samples, and the group moves to Milliseconds. The rerun
      // converts that to milliseconds, which is 1000 for any positive rate.
      ExpEdit1->SetText(IntToStr(SRate));
      TimeRGrp1->SetItemIndex(1);
    }
  }
}
