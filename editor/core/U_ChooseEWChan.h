// The dialog that picks the channels the edit view's two traces show, and the playback
// route of an EXTENSIBLE file. The main window's ChooseEditChan creates it from the
// address of gfExtChanArray and the header's channel count, sets the three groups'
// ItemIndex, shows it and reads the groups back on OK.
#pragma once
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "StringList.h"
#include "WaveSpeakers.h"

class TChooseEWChanDlg : public TForm {
 public:
  // CustCreate: copies the channel table at once; the names of its non-empty entries
  // become the items of the top group and, with more than one channel, of the bottom one.
  TChooseEWChanDlg(TComponent* Owner, TInpChansArrPtr xInpChansArrPtr, Integer xNumChan);
  ~TChooseEWChanDlg() override;

  TButton* OKBtn;
  TButton* CancelBtn;
  TRadioGroup* TopChRGrp;
  TRadioGroup* BotChRGrp;
  TRadioGroup* PlayCoiceRGrp;

  TInpChansArr InpChansArr{};
  TStringList* InpStrLst = nullptr;
  Integer NumChan = 0;

 private:
  void BuildForm();
};
