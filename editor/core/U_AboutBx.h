// The about box: a picture, the program's name, version and maker, a contact line and
// the home page, whose address opens in the browser when clicked.
#pragma once
#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphCtrls.h"
#include "StdCtrls.h"

inline constexpr const char* kAboutHomePage = "https://www.example.org/kelvara2/";
inline constexpr const char* kAboutContact = "Contact: kelvara2@example.org";

class TAboutBox1 : public TForm {
 public:
  explicit TAboutBox1(TComponent* Owner);

  TImage* Image1;
  TLabel* AboutTitle1;
  TLabel* AboutInfo1;
  TLabel* AboutVer1;
  TLabel* AboutBy1;
  TStaticText* AboutCntctST;
  TStaticText* StaticText1;
  TStaticText* StaticText2;
  TButton* Button1;

  void StaticText2Click(TObject* Sender);

 private:
  void DrawPicture();
};
