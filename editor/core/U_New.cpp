// Built in code: the format group with its PCM and EXTENSIBLE panels and the check box that
// switches between them, the limit panel under its own check box, OK and Cancel.
#include "U_New.h"

namespace {

// The group is owned by Form, so it is freed with the dialog; the items are added in order, and
// Index then selects the initial choice.
TRadioGroup* NewMakeGroup(TForm* Form, TWinControl* Parent, const char* Name, const char* Caption,
                          std::initializer_list<const char*> Items, int Index, int Left, int Top, int Width,
                          int Height) {
  auto* g = new TRadioGroup(Form);
  g->SetName(Name);
  g->SetParent(Parent);
  g->SetCaption(Caption);
  for (const char* s : Items) g->Items()->Add(s);
  g->SetItemIndex(Index);
  g->SetBounds(Left, Top, Width, Height);
  return g;
}

// The caption is cleared so the panel shows only its children.
TPanel* NewMakePanel(TForm* Form, TWinControl* Parent, const char* Name, int Left, int Top, int Width,
                     int Height) {
  auto* p = new TPanel(Form);
  p->SetName(Name);
  p->SetParent(Parent);
  p->SetCaption("");
  p->SetBounds(Left, Top, Width, Height);
  return p;
}

// AutoSize is off, so the text keeps the given width; the height is fixed at 17.
TStaticText* NewMakeText(TForm* Form, TWinControl* Parent, const char* Name, const char* Caption, int Left,
                         int Top, int Width) {
  auto* t = new TStaticText(Form);
  t->SetName(Name);
  t->SetParent(Parent);
  t->SetAutoSize(false);
  t->SetCaption(Caption);
  t->SetBounds(Left, Top, Width, 17);
  return t;
}

// The height is fixed at 17, like the static texts.
TCheckBox* NewMakeCheck(TForm* Form, TWinControl* Parent, const char* Name, const char* Caption, int Left,
                        int Top, int Width) {
  auto* c = new TCheckBox(Form);
  c->SetName(Name);
  c->SetParent(Parent);
  c->SetCaption(Caption);
  c->SetBounds(Left, Top, Width, 17);
  return c;
}

}  // namespace

TNewFleDlg1::TNewFleDlg1(TComponent* Owner) : TForm(Owner) {
  SetName("NewFleDlg1");
  SetCaption("New File");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(456);
  SetClientHeight(392);

  FrmtGrpBox1 = new TGroupBox(this);
  FrmtGrpBox1->SetName("FrmtGrpBox1");
  FrmtGrpBox1->SetParent(this);
  FrmtGrpBox1->SetCaption("Choose File Parameters:");
  FrmtGrpBox1->SetBounds(8, 8, 440, 228);

  // PCMPnl and EXTPnl take the same bounds inside FrmtGrpBox1; ExtChkBxClick keeps only one of
  // them visible and enabled.
  PCMPnl = NewMakePanel(this, FrmtGrpBox1, "PCMPnl", 8, 20, 424, 172);
  // Index 7 selects 44,100 hz; the bits and channels groups below start at 16 bits and Stereo.
  PCMSRGrp = NewMakeGroup(this, PCMPnl, "PCMSRGrp", " Sample Rate: ",
                          {"  8,000 hz  ", "11,025 hz", "12,000 hz", "16,000 hz", "22,050 hz", "24,000 hz",
                           "32,000 hz", "44,100 hz"},
                          7, 8, 6, 144, 160);
  PCMBitsGrp = NewMakeGroup(this, PCMPnl, "PCMBitsGrp", " Bits per Sample: ", {"  8 bits ", "16 bits "}, 1,
                            160, 6, 120, 70);
  PCMChnGrp =
      NewMakeGroup(this, PCMPnl, "PCMChnGrp", " Channels: ", {"Mono   ", "Stereo"}, 1, 160, 90, 120, 70);

  EXTPnl = NewMakePanel(this, FrmtGrpBox1, "EXTPnl", 8, 20, 424, 172);
  // This panel starts at 96,000 hz, 24 bits and 2 channels.
  EXTSRGrp = NewMakeGroup(this, EXTPnl, "EXTSRGrp", " Sample Rate: ", {"44,100 hz", "48,000 hz", "96,000 hz"},
                          2, 8, 6, 144, 90);
  EXTBitsGrp = NewMakeGroup(this, EXTPnl, "EXTBitsGrp", " Bits per Sample: ", {"16 bits ", "24 bits"}, 1, 160,
                            6, 120, 70);
  EXTChnGrp = NewMakeGroup(this, EXTPnl, "EXTChnGrp",
                           " Channels: ", {"MultiChannel 1 Ch.  MONO", "MultiChannel 2 Ch.  (LF/RF)"}, 1, 160,
                           90, 256, 70);
  // The extensible panel starts in the state ExtChkBxClick gives it when the check box is clear.
  EXTPnl->SetVisible(false);
  EXTPnl->SetEnabled(false);

  ExtChkBx = NewMakeCheck(this, FrmtGrpBox1, "ExtChkBx", "Use WAVE_FORMAT_EXTENSIBLE Format", 16, 200, 300);

  LimitChkBox = NewMakeCheck(this, this, "LimitChkBox", "Enable File Limiting", 16, 244, 200);
  LimitPnl = NewMakePanel(this, this, "LimitPnl", 8, 266, 440, 84);
  // Index 1 (Milliseconds) matches the "Milliseconds" caption of LmtSTxt2 below.
  LimitRGrp = NewMakeGroup(this, LimitPnl, "LimitRGrp", " Limit Format:", {"Samples", "Milliseconds", "Size"},
                           1, 8, 4, 150, 76);
  // A single column stacks the three items vertically inside the 76-pixel height.
  LimitRGrp->SetColumns(1);
  LimitSTxt = NewMakeText(this, LimitPnl, "LimitSTxt", "Limit File To:", 170, 8, 120);
  LimitEdit = new TEdit(this);
  LimitEdit->SetName("LimitEdit");
  LimitEdit->SetParent(LimitPnl);
  // At most 9 characters can be typed, for example 999999999.
  LimitEdit->SetMaxLength(9);
  LimitEdit->SetText("1000");
  LimitEdit->SetBounds(170, 30, 120, 21);
  LmtSTxt2 = NewMakeText(this, LimitPnl, "LmtSTxt2", "Milliseconds", 300, 32, 120);
  // Called directly once every limit control exists, because it dereferences all of them; moving
  // it above LmtSTxt2's creation would use a null pointer. It brings the controls' enabled state
  // in line with the check box.
  LimitChkBoxClick(this);

  Button1 = new TButton(this);
  Button1->SetName("Button1");
  Button1->SetParent(this);
  Button1->SetCaption("OK");
  Button1->SetDefault(true);
  // Clicking OK closes the modal dialog with mrOk; Cancel below does the same with mrCancel and
  // also answers Escape.
  Button1->SetModalResult(mrOk);
  Button1->SetBounds(136, 358, 75, 25);

  Button2 = new TButton(this);
  Button2->SetName("Button2");
  Button2->SetParent(this);
  Button2->SetCaption("Cancel");
  Button2->SetCancel(true);
  Button2->SetModalResult(mrCancel);
  Button2->SetBounds(244, 358, 75, 25);
  // Only the form's direct children are walked: the group box, the limit check box and panel, and
  // the buttons. Nested controls are not set here.
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->SetHelpContext(10);

  // The handlers are attached only now, so the earlier LimitChkBoxClick ran as a plain call, not
  // through OnClick.
  ExtChkBx->OnClick = [this](TObject* Sender) { ExtChkBxClick(Sender); };
  LimitChkBox->OnClick = [this](TObject* Sender) { LimitChkBoxClick(Sender); };
  LimitRGrp->OnClick = [this](TObject* Sender) { LimitRGrpClick(Sender); };

  DoCreate();
}

void TNewFleDlg1::ExtChkBxClick(TObject*) {
  const bool ext = ExtChkBx->Checked();
  // The two panels always take opposite states, so exactly one format's controls can be used.
  EXTPnl->SetVisible(ext);
  EXTPnl->SetEnabled(ext);
  PCMPnl->SetVisible(!ext);
  PCMPnl->SetEnabled(!ext);
}

void TNewFleDlg1::LimitChkBoxClick(TObject*) {
  const bool on = LimitChkBox->Checked();
  // Each child is disabled as well as the panel, so the texts and edit look greyed out too.
  LimitPnl->SetEnabled(on);
  LimitRGrp->SetEnabled(on);
  LimitSTxt->SetEnabled(on);
  LimitEdit->SetEnabled(on);
  LmtSTxt2->SetEnabled(on);
}

void TNewFleDlg1::LimitRGrpClick(TObject*) {
  // The third item, "Size", shows the unit "Bytes".
  static const char* const units[3] = {"Samples", "Milliseconds", "Bytes"};
  const int i = LimitRGrp->ItemIndex();
  // An index outside 0..2, such as -1 when nothing is selected, leaves the caption unchanged.
  if (i >= 0 && i < 3) LmtSTxt2->SetCaption(units[i]);
}
