// The System Info dialog: operating system, processor, memory and drive lines. It has no
// code of its own; the main window's System Info command fills it (the size and memory
// texts come from U_SysInfoText.h).
#pragma once
#include "Forms.h"
#include "StdCtrls.h"

class TSysInfo1 : public TForm {
 public:
  explicit TSysInfo1(TComponent* Owner);

  TButton* Button1;
  TGroupBox* OSGrBx1;
  TLabel* osPlatLabel1;
  TLabel* OSVerLabel1;
  TLabel* OSCSDVerLabel1;
  TGroupBox* uPGrpBx1;
  TLabel* VndLbl1;
  TLabel* upIDLbl1;
  TLabel* upNmeLbl1;
  TGroupBox* MemGrpBx1;
  TLabel* TPhysLabel1;
  TLabel* aPhysLabel1;
  TLabel* tPageLabel1;
  TLabel* tVirtLabel1;
  TLabel* aVirtLabel1;
  TLabel* aPageLabel1;
  TLabel* MemLdLabel1;
  TGroupBox* DrvGrpBx1;
  TMemo* DskInfoMemo1;
};
