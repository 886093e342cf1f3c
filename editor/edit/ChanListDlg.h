// What the channel dialogs of silence, fade and crossfade/swap share: their own copy of the
// first eight entries of the caller's channel table (CustCreate) and the multichannel panel
// listing those channels.
#pragma once
#include "CheckLst.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Inp8ChansArr.h"
#include "Sliders.h"
#include "StdCtrls.h"
#include "StringList.h"

class TChanListDlg : public TForm {
 public:
  ~TChanListDlg() override;
  TPanel* MultiChanPnl = nullptr;
  TStaticText* ChSTxt1 = nullptr;
  TCheckListBox* MultiChChkLstBx = nullptr;

 protected:
  explicit TChanListDlg(TComponent* Owner) : TForm(Owner) {}
  // Builds the panel; with a table copies its first eight entries and lists their channels.
  void BuildChanList(int Left, int Top, int Width, int Height, TInpChansArrPtr xInpChansArrPtr,
                     Integer xNumChan, bool CheckAll);
  // The stereo channel group ("Left", "Right", "Both", preset "Both") on Parent.
  TRadioGroup* PcmChannelGroup(TPanel* Parent);
  void UncheckAll();
  TInp8ChansArr InpChansArr{};
  TStringList* InpStrLst = nullptr;
  Integer NumChan = 0;
};
