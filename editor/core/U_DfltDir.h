// The default folders dialog: the folder for wave files and the folder for temporary
// files, each with a browse button. The main window fills both edits, shows it and on
// OK takes both texts back as they stand.
#pragma once
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

class TDfltDirDlg : public TForm {
 public:
  explicit TDfltDirDlg(TComponent* Owner);

  TButton* OKBtn;
  TButton* CancelBtn;
  TPanel* WrkPnl;
  TEdit* DfltWrkDirEdit;
  TButton* DfltWrkDirBrwBtn;
  TStaticText* StaticText1;
  TPanel* TmpPnl;
  TEdit* DfltTmpDirEdit;
  TButton* DfltTmpDirBrwBtn;
  TStaticText* StaticText2;

  void DfltWrkDirBrwBtnClick(TObject* Sender);
  void DfltTmpDirBrwBtnClick(TObject* Sender);
};
