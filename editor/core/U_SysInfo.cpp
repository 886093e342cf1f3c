// Built in code: the four groups one below the other, OK at the bottom.
#include "U_SysInfo.h"

namespace {

// Creates one of the four stacked group boxes. The form is the owner, so the box is freed with the
// dialog. Every group shares left 8 and width 464; only the top and height differ.
TGroupBox* SysInfoMakeGroup(TForm* Form, const char* Name, const char* Caption, int Top, int Height) {
  auto* g = new TGroupBox(Form);
  g->SetName(Name);
  g->SetParent(Form);
  g->SetCaption(Caption);
  g->SetBounds(8, Top, 464, Height);
  return g;
}

// Creates one fixed-size text row inside a group. AutoSize is off, so the 440-pixel width holds
// whatever text the main window puts in later. Callers place rows 18 pixels apart, starting at top
// 20.
TLabel* SysInfoMakeLabel(TForm* Form, TGroupBox* Parent, const char* Name, int Top) {
  auto* l = new TLabel(Form);
  l->SetName(Name);
  l->SetParent(Parent);
  l->SetAutoSize(false);
  l->SetBounds(12, Top, 440, 15);
  return l;
}

}  // namespace

TSysInfo1::TSysInfo1(TComponent* Owner) : TForm(Owner) {
  SetName("SysInfo1");
  SetCaption("System Info");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(480);
  SetClientHeight(544);

  // OK sits below the drive group, which ends at 502, inside the 544-pixel client height. Its
  // modal result closes the dialog, and Default lets Enter press it.
  Button1 = new TButton(this);
  Button1->SetName("Button1");
  Button1->SetParent(this);
  Button1->SetCaption("OK");
  Button1->SetModalResult(mrOk);
  Button1->SetDefault(true);
  Button1->SetHelpContext(22);
  Button1->SetBounds(202, 510, 75, 25);

  OSGrBx1 = SysInfoMakeGroup(this, "OSGrBx1", "Operating System Info : ", 8, 80);
  osPlatLabel1 = SysInfoMakeLabel(this, OSGrBx1, "osPlatLabel1", 20);
  OSVerLabel1 = SysInfoMakeLabel(this, OSGrBx1, "OSVerLabel1", 38);
  OSCSDVerLabel1 = SysInfoMakeLabel(this, OSGrBx1, "OSCSDVerLabel1", 56);

  uPGrpBx1 = SysInfoMakeGroup(this, "uPGrpBx1", "Processor Info : ", 94, 80);
  VndLbl1 = SysInfoMakeLabel(this, uPGrpBx1, "VndLbl1", 20);
  upIDLbl1 = SysInfoMakeLabel(this, uPGrpBx1, "upIDLbl1", 38);
  upNmeLbl1 = SysInfoMakeLabel(this, uPGrpBx1, "upNmeLbl1", 56);

  // Seven rows from 20 to 128 need this taller 152-pixel group; the other fixed-row groups take
  // three rows in 80.
  MemGrpBx1 = SysInfoMakeGroup(this, "MemGrpBx1", "Memory Info : ", 180, 152);
  TPhysLabel1 = SysInfoMakeLabel(this, MemGrpBx1, "TPhysLabel1", 20);
  aPhysLabel1 = SysInfoMakeLabel(this, MemGrpBx1, "aPhysLabel1", 38);
  tPageLabel1 = SysInfoMakeLabel(this, MemGrpBx1, "tPageLabel1", 56);
  tVirtLabel1 = SysInfoMakeLabel(this, MemGrpBx1, "tVirtLabel1", 74);
  aVirtLabel1 = SysInfoMakeLabel(this, MemGrpBx1, "aVirtLabel1", 92);
  aPageLabel1 = SysInfoMakeLabel(this, MemGrpBx1, "aPageLabel1", 110);
  MemLdLabel1 = SysInfoMakeLabel(this, MemGrpBx1, "MemLdLabel1", 128);

  DrvGrpBx1 = SysInfoMakeGroup(this, "DrvGrpBx1", "Drive Info : ", 338, 164);
  // The drive memo is read-only and unwrapped with both scroll bars, so long drive lines scroll
  // sideways instead of breaking.
  DskInfoMemo1 = new TMemo(this);
  DskInfoMemo1->SetName("DskInfoMemo1");
  DskInfoMemo1->SetParent(DrvGrpBx1);
  DskInfoMemo1->SetBounds(10, 18, 444, 136);
  DskInfoMemo1->SetReadOnly(true);
  DskInfoMemo1->SetWordWrap(false);
  DskInfoMemo1->SetScrollBars(ssBoth);
  DskInfoMemo1->SetHelpContext(22);

  // Called last, once every control above exists.
  DoCreate();
}
