/*
 * Builds the channel warning dialog in code: a red, bold, underlined heading, five fixed lines of
 * text, a check box to stop the warning and two buttons that close the dialog with mrOk or
 * mrCancel.
 */
#include "U_ChWarn.h"

#include "Graphics.h"

TChWarningDlg::TChWarningDlg(TComponent* Owner) : TForm(Owner) {
  SetName("ChWarningDlg");
  SetCaption("Channel / Realtime Warning !!");
  SetBorderStyle(bsDialog);
  SetBorderIcons({biSystemMenu});
  SetFormStyle(fsStayOnTop);
  SetPosition(poScreenCenter);
  SetClientWidth(452);
  SetClientHeight(212);
  WarnLbl = new TLabel(this);
  WarnLbl->SetParent(this);
  WarnLbl->SetCaption("WARNING !!");
  WarnLbl->Font()->SetColor(clRed);
  WarnLbl->Font()->SetStyle({fsBold, fsUnderline});
  WarnLbl->SetBounds(180, 8, 100, 17);
  static const char* const kLines[] = {
      "You have chosen to apply 15 band equalization to more than two channels",
      "while previewing.  This requires very fast processing capabilities to be",
      "successful.  If you experience playback problems, repeatedly strike the ",
      "Esc key to abort. Reduce the number of application channels and/or ",
      "increase the thread priority(caution) and attempt playback again."};
  // The lines start at 32 and step down by 18, so the fifth one ends at 121, above the check box
  // at 132.
  int y = 32;
  for (const char* line : kLines) {
    auto* l = new TLabel(this);
    l->SetParent(this);
    l->SetCaption(line);
    l->SetBounds(12, y, 430, 17);
    y += 18;
  }
  ShowWarnChkBx = new TCheckBox(this);
  ShowWarnChkBx->SetName("ShowWarnChkBx");
  ShowWarnChkBx->SetParent(this);
  ShowWarnChkBx->SetCaption("Do not show this message in the future");
  ShowWarnChkBx->SetBounds(12, 132, 300, 20);
  OKBtn = new TButton(this);
  OKBtn->SetName("OKBtn");
  OKBtn->SetParent(this);
  OKBtn->SetCaption("CONTINUE PREVIEW");
  // As the default button, CONTINUE PREVIEW is chosen by Enter, and as the cancel button, ABORT
  // PREVIEW is chosen by Esc.
  OKBtn->SetDefault(true);
  OKBtn->SetModalResult(mrOk);
  OKBtn->SetBounds(60, 170, 150, 27);
  CancelBtn = new TButton(this);
  CancelBtn->SetName("CancelBtn");
  CancelBtn->SetParent(this);
  CancelBtn->SetCaption("ABORT PREVIEW");
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
  CancelBtn->SetBounds(242, 170, 150, 27);
  // DoCreate runs last, after every control has been created and placed.
  DoCreate();
}
