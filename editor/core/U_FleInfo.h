// The file information dialog: the working file's name and one line per header field,
// filled by the main window's File Info command.
#pragma once
#include "Buttons.h"
#include "Forms.h"
#include "StdCtrls.h"

class TWavFileInfo : public TForm {
 public:
  explicit TWavFileInfo(TComponent* Owner);

  TBitBtn* BitBtn1;
  TEdit* Edit1;
  TStaticText* StaticText1;   // "File Name = "
  TStaticText* StaticText2;   // size
  TStaticText* StaticText3;   // header type
  TStaticText* StaticText5;   // data type
  TStaticText* StaticText6;   // format
  TStaticText* StaticText7;   // channels
  TStaticText* StaticText8;   // rate
  TStaticText* StaticText9;   // bits
  TStaticText* StaticText10;  // rate in bytes
  TStaticText* StaticText11;  // block align
  TStaticText* StaticText4;   // duration
};
