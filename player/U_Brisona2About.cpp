/*
 * Builds the about dialog in code: a picture loaded from the JPEG that PicturePath finds, labels
 * for the name, description, version, maker, contact line and home page, and an OK button.
 * Clicking the home-page label opens that page through the shell.
 */
#include "U_Brisona2About.h"

#include <unistd.h>

#include <climits>

#include "JpegPicture.h"
#include "SysUtils.h"
#include "U_Brisona2Main.h"
#include "WinApi.h"

namespace {

// Makes a 17-pixel-high label owned by Form and placed on it.
TLabel* AboutLabel(TForm* Form, const char* Name, const char* Caption, int Left, int Top, int Width) {
  auto* l = new TLabel(Form);
  l->SetName(Name);
  l->SetParent(Form);
  l->SetBounds(Left, Top, Width, 17);
  l->SetCaption(Caption);
  return l;
}

}  // namespace

String TAboutDlg::PicturePath() {
  const String name = "/Brisona2About.jpg";
  if (MainForm1 != nullptr && !MainForm1->InstallDir.empty()) {
    const String installed = MainForm1->InstallDir + "/Brisona2" + name;
    if (FileExists(installed)) return installed;
  }
  char buf[PATH_MAX];
  // readlink adds no terminating zero, so one byte is kept free for it; a failed read gives an
  // empty path, which the loader cannot open, leaving the picture place blank.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  buf[n] = '\0';
  // The folder of the running program, taken from the /proc/self/exe link.
  return ExtractFileDir(String(buf)) + name;
}

TAboutDlg::TAboutDlg(TComponent* AOwner) : TForm(AOwner) {
  SetName("AboutDlg");
  SetCaption("About Brisona2");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(330);
  SetClientHeight(214);
  Image1 = new TImage(this);
  Image1->SetName("Image1");
  Image1->SetParent(this);
  Image1->SetBounds(12, 12, 96, 96);
  // A missing or damaged picture leaves the place empty; the box shows anyway.
  LoadJpegPicture(PicturePath(), Image1->Picture()->Bitmap());
  Image1->Picture()->Assign(Image1->Picture()->Bitmap());
  Label1 = AboutLabel(this, "Label1", "Brisona2", 122, 14, 196);
  Label1->Font()->SetSize(14);
  Label1->Font()->SetStyle({fsBold});
  Label2 = AboutLabel(this, "Label2", "A compact MP3 player", 122, 44, 196);
  Label3 = AboutLabel(this, "Label3", "Version 1.0.7", 122, 64, 196);
  Label4 = AboutLabel(this, "Label4", "by Veltrix", 122, 84, 196);
  Label8 = AboutLabel(this, "Label8", kPlayerContact, 12, 122, 306);
  Label9 = AboutLabel(this, "Label9", kPlayerHomePage, 12, 144, 306);
  Label9->Font()->SetColor(clBlue);
  Label9->Font()->SetStyle({fsUnderline});
  Label9->SetCursor(crHandPoint);
  Label9->OnClick = [this](TObject* s) { Label9Click(s); };
  OKButton = new TButton(this);
  OKButton->SetName("OKButton");
  OKButton->SetParent(this);
  OKButton->SetCaption("OK");
  OKButton->SetModalResult(mrOk);
  OKButton->SetDefault(true);
  // Default and Cancel together let both Enter and Escape close the box with mrOk.
  OKButton->SetCancel(true);
  OKButton->SetBounds(128, 178, 75, 25);
  // Called last, once every control has been built.
  DoCreate();
}

void TAboutDlg::Label9Click(TObject*) {
  ShellExecute(Handle(), "Open", kPlayerHomePage, "", "", SW_SHOWNORMAL);
}
