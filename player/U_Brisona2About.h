// TAboutDlg: the player's about box: its picture (a JPEG installed beside the program), name,
// version, maker, a contact line and the home page, which opens in the browser when clicked.
#pragma once
#include "Forms.h"
#include "GraphCtrls.h"
#include "StdCtrls.h"

inline constexpr const char* kPlayerHomePage = "https://www.example.org/brisona2/";
inline constexpr const char* kPlayerContact = "Contact: brisona2@example.org";

class TAboutDlg : public TForm {
 public:
  explicit TAboutDlg(TComponent* AOwner);

  TImage* Image1;
  TLabel *Label1, *Label2, *Label3, *Label4, *Label8, *Label9;
  TButton* OKButton;

  void Label9Click(TObject* Sender);
  // The picture's file: the install folder's program folder, else beside the program.
  static String PicturePath();
};
