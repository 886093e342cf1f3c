// The paste dialog: the method (overwrite or insert) and the source and output channels.
// The caller fills the groups and the three fields, runs it and reads the item indices.
#pragma once
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

class TPasteDlg1 : public TForm {
 public:
  explicit TPasteDlg1(TComponent* Owner);

  TRadioGroup* InsOvrRadGrp1;
  TRadioGroup* SrcRadGrp1;
  TRadioGroup* OutRadGrp1;
  TButton* OKBtn;
  TButton* CancelBtn;

  bool OutMatchSrc = false;
  Integer SrcReadType = 0;
  Integer DstReadType = 0;

  // Adjusts the groups to the layout pair and the method.
  void UpdPaste();
  void FormActivate(TObject* Sender);
  void InsOvrRadGrp1Click(TObject* Sender);
  void SrcRadGrp1Click(TObject* Sender);
};
