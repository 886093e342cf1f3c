// Built in code: the name on top, then the header lines one below the other, OK below.
#include "U_FleInfo.h"

namespace {

// Every header line shares Left 16 and width 250 with AutoSize off. The callers space the tops 22
// apart: a 17 pixel line plus a 5 pixel gap, from 64 down to 262.
TStaticText* FleInfoMakeText(TForm* Form, const char* Name, int Top) {
  auto* t = new TStaticText(Form);
  t->SetName(Name);
  t->SetParent(Form);
  t->SetAutoSize(false);
  t->SetBounds(16, Top, 250, 17);
  return t;
}

}  // namespace

TWavFileInfo::TWavFileInfo(TComponent* Owner) : TForm(Owner) {
  SetName("WavFileInfo");
  SetCaption("Wave File Info");
  SetBorderStyle(bsDialog);
  // This dialog is centred over the main window rather than the screen.
  SetPosition(poMainFormCenter);
  SetHelpContext(21);
  SetClientWidth(282);
  SetClientHeight(330);

  // The bkOK kind supplies the OK caption and the mrOk result, so the button closes the modal
  // dialog without a handler.
  BitBtn1 = new TBitBtn(this);
  BitBtn1->SetName("BitBtn1");
  BitBtn1->SetParent(this);
  BitBtn1->SetKind(bkOK);
  BitBtn1->SetBounds(103, 292, 75, 25);

  Edit1 = new TEdit(this);
  Edit1->SetName("Edit1");
  Edit1->SetParent(this);
  Edit1->SetBounds(16, 32, 250, 21);

  StaticText1 = FleInfoMakeText(this, "StaticText1", 12);
  StaticText1->SetCaption("File Name = ");
  StaticText2 = FleInfoMakeText(this, "StaticText2", 64);
  StaticText3 = FleInfoMakeText(this, "StaticText3", 86);
  StaticText5 = FleInfoMakeText(this, "StaticText5", 108);
  StaticText6 = FleInfoMakeText(this, "StaticText6", 130);
  StaticText7 = FleInfoMakeText(this, "StaticText7", 152);
  StaticText8 = FleInfoMakeText(this, "StaticText8", 174);
  StaticText9 = FleInfoMakeText(this, "StaticText9", 196);
  StaticText10 = FleInfoMakeText(this, "StaticText10", 218);
  StaticText11 = FleInfoMakeText(this, "StaticText11", 240);
  // StaticText4 is made last and sits lowest, at 262, so the numbers in the names do not follow
  // screen order. Its bottom edge at 279 leaves room before the OK button at 292.
  StaticText4 = FleInfoMakeText(this, "StaticText4", 262);

  DoCreate();
}
