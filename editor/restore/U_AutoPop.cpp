/*
 * Builds the pop-filter dialog in code. BuildForm lays out five track-bar rows through Row, wires
 * each bar's handler, sets the starting positions and calls each handler once so every read-only
 * edit shows its bar's value. The two width handlers keep the maximum above the minimum.
 */
#include "U_AutoPop.h"

#include "RestoreForms.h"
#include "SysUtils.h"

using restore_ui::Make;

TTrackBar* TAutoPopDlg::Row(int Index, const char* Prefix, const char* Caption, int Min, int Max,
                            TLabel*& Lbl, TEdit*& Edit, const char* EditName, int Scale) {
  // Rows are 66 pixels apart from y = 8, so the five rows start at 8, 74, 140, 206 and 272 inside
  // the panel.
  const int y = 8 + Index * 66;
  const String p = Prefix;
  Lbl = Make<TLabel>(this, APPnl1, (p + "Lbl1").c_str(), Caption, 12, y, 260, 17);
  // The end labels show Min and Max divided by Scale, so the amplitude bar's range of 10 to 100
  // reads 1 to 10.
  Make<TLabel>(this, APPnl1, (p + "LoLbl1").c_str(), IntToStr(Min / Scale), 8, y + 26, 20, 17)
      ->SetAlignment(taRightJustify);
  TTrackBar* t = Make<TTrackBar>(this, APPnl1, (p + "TrkBr1").c_str(), 30, y + 18, 260, 33);
  t->SetRange(Min, Max);
  Make<TLabel>(this, APPnl1, (p + "HiLbl1").c_str(), IntToStr(Max / Scale), 294, y + 26, 24, 17);
  Edit = Make<TEdit>(this, APPnl1, EditName, 330, y + 22, 50, 21);
  Edit->SetReadOnly(true);
  return t;
}

void TAutoPopDlg::BuildForm() {
  SetName("AutoPopDlg");
  SetCaption("Automatic Pop Filtering...");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(408);
  SetClientHeight(416);
  SetShowHint(true);

  APPnl1 = Make<TPanel>(this, this, "APPnl1", 8, 8, 392, 338);
  APPnl1->SetBevelOuter(bvLowered);
  APAmpTrkBr1 = Row(0, "APAmp", "Pop Amplitude Threshold:", 10, 100, APAmpLbl1, APAmpEdit1, "APAmpEdit1",
                    10);  // the ends read in the edit's units: position / 10
  APAmpTrkBr1->SetPageSize(5);
  APAmpTrkBr1->SetFrequency(10);
  APAmpTrkBr1->SetHint("Pop Amplitude Threshold Multiplier");
  APMinTrkBr1 = Row(1, "APMin", "Pop Minimum Pulse Width:", 4, 8, APMinLbl1, APMinEdit3, "APMinEdit3");
  APMinTrkBr1->SetHint("Pop Minimum Width in Samples");
  APMaxTrkBr1 = Row(2, "APMax", "Pop Maximum Pulse Width:", 5, 30, APMaxLbl1, APMaxEdit4, "APMaxEdit4");
  APMaxTrkBr1->SetHint("Pop Maximum Width in Samples");
  ApViolTrkBr1 =
      Row(3, "ApViol", "Trigger Frequency Band Violations:", 1, 12, ApViolLbl1, APViolEdit1, "APViolEdit1");
  APBndFailViolTrkBr1 = Row(4, "APBndFailViol", "Pop Duration Frequency Band Violations:", 1, 12,
                            APBndFailViolLbl1, APBndFailViolEdit1, "APBndFailViolEdit1");
  NoteLbl1 = Make<TLabel>(this, this, "NoteLbl1", "NOTE:  This Filter will be applied to the entire file.", 8,
                          354, 392, 17);
  OKBtn = Make<TButton>(this, this, "OKBtn", "OK", 112, 382, 75, 25);
  OKBtn->SetDefault(true);
  OKBtn->SetModalResult(mrOk);
  CancelBtn = Make<TButton>(this, this, "CancelBtn", "Cancel", 220, 382, 75, 25);
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
  // Gives help context 54 to each control placed directly on the form.
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->SetHelpContext(54);

  APAmpTrkBr1->OnChange = [this](TObject* s) { APAmpTrkBr1Change(s); };
  APMinTrkBr1->OnChange = [this](TObject* s) { APMinTrkBr1Change(s); };
  APMaxTrkBr1->OnChange = [this](TObject* s) { APMaxTrkBr1Change(s); };
  ApViolTrkBr1->OnChange = [this](TObject* s) { ApViolTrkBr1Change(s); };
  APBndFailViolTrkBr1->OnChange = [this](TObject* s) { APBndFailViolTrkBr1Change(s); };
  APAmpTrkBr1->SetPosition(40);
  APMinTrkBr1->SetPosition(5);
  APMaxTrkBr1->SetPosition(20);
  ApViolTrkBr1->SetPosition(6);
  APBndFailViolTrkBr1->SetPosition(5);
  // The handlers are called explicitly so the edits hold text whether or not SetPosition fires
  // OnChange. Min runs before max, and the starting values 5 and 20 already satisfy the width
  // rule.
  APAmpTrkBr1Change(nullptr);
  APMinTrkBr1Change(nullptr);
  APMaxTrkBr1Change(nullptr);
  ApViolTrkBr1Change(nullptr);
  APBndFailViolTrkBr1Change(nullptr);
}

TAutoPopDlg::TAutoPopDlg(TComponent* Owner) : TForm(Owner) {
  BuildForm();
  DoCreate();
}

TAutoPopDlg::~TAutoPopDlg() { DoDestroy(); }

void TAutoPopDlg::APAmpTrkBr1Change(TObject*) {
  const int p = APAmpTrkBr1->Position();
  // The position counts tenths, so 40 shows "4.0" and 15 shows "1.5".
  APAmpEdit1->SetText(IntToStr(p / 10) + "." + IntToStr(p % 10));
}

// The maximum width always stays above the minimum.
void TAutoPopDlg::APMinTrkBr1Change(TObject*) {
  APMinEdit3->SetText(IntToStr(APMinTrkBr1->Position()));
  // The minimum bar reaches at most 8 and the maximum bar's range runs to 30, so min + 1 always
  // fits. For example, moving min to 8 while max is 7 pushes max to 9.
  if (APMinTrkBr1->Position() >= APMaxTrkBr1->Position())
    APMaxTrkBr1->SetPosition(APMinTrkBr1->Position() + 1);
}

void TAutoPopDlg::APMaxTrkBr1Change(TObject*) {
  // A maximum dragged to or below the minimum snaps to min + 1 before its edit is written, so the
  // edit never shows the refused value.
  if (APMaxTrkBr1->Position() <= APMinTrkBr1->Position())
    APMaxTrkBr1->SetPosition(APMinTrkBr1->Position() + 1);
  APMaxEdit4->SetText(IntToStr(APMaxTrkBr1->Position()));
}

void TAutoPopDlg::ApViolTrkBr1Change(TObject*) { APViolEdit1->SetText(IntToStr(ApViolTrkBr1->Position())); }

void TAutoPopDlg::APBndFailViolTrkBr1Change(TObject*) {
  APBndFailViolEdit1->SetText(IntToStr(APBndFailViolTrkBr1->Position()));
}
