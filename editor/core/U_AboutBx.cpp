// Built in code: the picture on the left, the texts on the right, Close at the bottom.
#include "U_AboutBx.h"

#include <cmath>

#include "WinApi.h"

namespace {

TLabel* AboutMakeLabel(TForm* Form, const char* Name, const char* Caption, int Top) {
  auto* l = new TLabel(Form);
  l->SetName(Name);
  l->SetParent(Form);
  // Every label sits in one column at x 104, right of the 72-wide picture at x 16; only Top
  // differs.
  l->SetBounds(104, Top, 200, 17);
  l->SetCaption(Caption);
  return l;
}

TStaticText* AboutMakeText(TForm* Form, const char* Name, const char* Caption, int Left, int Top, int Width) {
  auto* t = new TStaticText(Form);
  t->SetName(Name);
  t->SetParent(Form);
  // AutoSize off keeps the given width instead of sizing the text to its caption.
  t->SetAutoSize(false);
  t->SetBounds(Left, Top, Width, 17);
  t->SetCaption(Caption);
  return t;
}

}  // namespace

TAboutBox1::TAboutBox1(TComponent* Owner) : TForm(Owner) {
  SetName("AboutBox1");
  SetCaption("About Kelvara");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetHelpContext(3);
  SetClientWidth(320);
  SetClientHeight(212);

  Image1 = new TImage(this);
  Image1->SetName("Image1");
  Image1->SetParent(this);
  Image1->SetBounds(16, 16, 72, 72);
  // Image1's bounds must be set before this call, because DrawPicture reads its width and height.
  DrawPicture();

  AboutTitle1 = AboutMakeLabel(this, "AboutTitle1", "Kelvara2", 16);
  AboutTitle1->Font()->SetSize(14);
  AboutTitle1->Font()->SetStyle({fsBold});
  AboutInfo1 = AboutMakeLabel(this, "AboutInfo1", "A Wave File Editor", 44);
  AboutVer1 = AboutMakeLabel(this, "AboutVer1", "", 64);
  AboutBy1 = AboutMakeLabel(this, "AboutBy1", "by Veltrix", 84);
  AboutCntctST = AboutMakeText(this, "AboutCntctST", kAboutContact, 16, 112, 288);
  StaticText1 = AboutMakeText(this, "StaticText1", "Home Page:", 16, 136, 72);
  StaticText2 = AboutMakeText(this, "StaticText2", kAboutHomePage, 88, 136, 216);
  StaticText2->Font()->SetColor(clBlue);
  StaticText2->Font()->SetStyle({fsUnderline});
  StaticText2->SetCursor(crHandPoint);
  // A click opens the home page through the shell's default handler for it.
  StaticText2->OnClick = [this](TObject* Sender) { StaticText2Click(Sender); };

  Button1 = new TButton(this);
  Button1->SetName("Button1");
  Button1->SetParent(this);
  Button1->SetCaption("Close");
  // mrOk closes the modal box, and Default plus Cancel make both Enter and Escape press Close.
  Button1->SetModalResult(mrOk);
  Button1->SetDefault(true);
  Button1->SetCancel(true);
  Button1->SetBounds(122, 174, 75, 25);

  // Called last, once every control exists.
  DoCreate();
}

// A wave trace over a dark screen, drawn rather than loaded so the box needs no file.
void TAboutBox1::DrawPicture() {
  TCanvas* c = Image1->Canvas();
  const int w = Image1->Width();
  const int h = Image1->Height();
  c->Brush()->SetColor(clNavy);
  c->FillRect(TRect{0, 0, w, h});
  c->Pen()->SetColor(clTeal);
  c->MoveTo(0, h / 2);
  c->LineTo(w, h / 2);
  c->Pen()->SetColor(clLime);
  c->Pen()->SetWidth(2);
  for (int x = 0; x < w; ++x) {
    // t runs from 0 to 1 across the width. The sine envelope is 0 at both edges and peaks halfway,
    // and the inner sine makes three full cycles. With h 72 the peak lies 30 pixels from the
    // centre line at 36, which leaves a 6-pixel margin.
    const double t = static_cast<double>(x) / w;
    const double env = std::sin(t * 3.14159265358979);
    const int y =
        h / 2 - static_cast<int>(std::lround(env * (h / 2 - 6) * std::sin(t * 6.0 * 3.14159265358979)));
    // The first point only moves the pen, so no line joins it to (w, h/2), where the centre line
    // left the pen.
    if (x == 0) {
      c->MoveTo(x, y);
    } else {
      c->LineTo(x, y);
    }
  }
}

void TAboutBox1::StaticText2Click(TObject*) {
  ShellExecute(Handle(), "Open", kAboutHomePage, "", "", SW_SHOWNORMAL);
}
