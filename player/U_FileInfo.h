// TFilePropDlg1, "File Properties...": the open MP3 file's name, size, date and attributes and
// its stream's MPEG type, rate, bit rate, mode and flags, as texts the owner fills.
#pragma once
#include "Forms.h"
#include "StdCtrls.h"

class TFilePropDlg1 : public TForm {
 public:
  explicit TFilePropDlg1(TComponent* AOwner);

  TEdit *NmEdit1, *SzEdit1, *DtEdit1, *AttrEdit1, *MpEdit1, *SrEdit1, *BrEdit1, *MdEdit1;
  TLabel *CwLbl1, *OrLbl1, *EpLbl1;
  TButton* CloseBtn1;
};
