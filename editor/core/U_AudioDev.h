// The playback device dialog: wave output or DirectSound, separately for PCM and for
// EXTENSIBLE files, and the DirectSound device of each. The main window reads the buttons and
// the lists' selections back on OK.
#pragma once
#include "Forms.h"
#include "StdCtrls.h"
#include "StringList.h"

class TAudioDevDlg : public TForm {
 public:
  // CustCreate: the device names of xDevList in both lists (the first selected), the PCM kind
  // (0 wave output, 1 DirectSound) and the EXTENSIBLE kind (1 "What You See", 2 DirectSound).
  TAudioDevDlg(TComponent* Owner, const TStrings* xDevList, Integer xPCMSndDev, Integer xEXTSndDev);

  TButton* OKBtn;
  TButton* CancelBtn;
  TGroupBox* PCMGrpBx;
  TRadioButton* PCM_WA_RBtn;
  TRadioButton* PCM_DS_RBtn;
  TComboBox* PCM_CmbBx;
  TStaticText* STxt1;
  TGroupBox* ExtGrpBx;
  TRadioButton* EXT_DS_RBtn;
  TComboBox* EXT_CmbBx;
  TStaticText* STxt2;
  TRadioButton* EXT_WYS_RBtn;
  TStaticText* STxt3;
  TStaticText* STxt4;

  void PCM_WA_RBtnClick(TObject* Sender);
  void PCM_DS_RBtnClick(TObject* Sender);
  void EXT_WYS_RBtnClick(TObject* Sender);
  void EXT_DS_RBtnClick(TObject* Sender);
};
