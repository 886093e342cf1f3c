// The split dialog: where to split (CD sector or cursor) and the two part names, each with a
// Browse button that runs the save dialog on the name typed so far.
#pragma once
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

class TSplitFileDlg1 : public TForm {
 public:
  explicit TSplitFileDlg1(TComponent* Owner);

  TRadioGroup* SplitTypeRadioGrp1;
  TLabel* Part1Lbl1;
  TEdit* Part1Edit1;
  TLabel* Part2Lbl1;
  TEdit* Part2Edit1;
  TButton* ChgPrt1NmeBtn1;
  TButton* ChgPrt2NmeBtn1;
  TSaveDialog* SplitSavDlg1;
  TButton* OKBtn;
  TButton* CancelBtn;

  void ChgPrt1NmeBtn1Click(TObject* Sender);
  void ChgPrt2NmeBtn1Click(TObject* Sender);

 private:
  void BrowseInto(TEdit* Edit);
};
