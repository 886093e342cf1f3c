// The surround set-up dialog's pages, built in code: the room page, the set-up page with the
// room picture, the position page, the progress texts; their handlers and CalcSpkrLoc.
#include "U_SynthEXTDlg.h"

#include <cmath>

#include "SysUtils.h"
#include "WinKernel.h"

namespace {

// Every control of the dialog is made here: Form is passed to the constructor as owner, Parent
// decides where it is drawn, and the bounds are in the parent's coordinates.
template <class T>
T* SynMake(TForm* Form, TWinControl* Parent, const String& Name, int Left, int Top, int Width, int Height) {
  auto* c = new T(Form);
  c->SetName(Name);
  c->SetParent(Parent);
  c->SetBounds(Left, Top, Width, Height);
  return c;
}

// Auto-size is turned off so the given width and the fixed height of 17 hold whatever the caption
// is later set to.
TStaticText* SynText(TForm* Form, TWinControl* Parent, const String& Name, const String& Caption, int Left,
                     int Top, int Width) {
  auto* t = SynMake<TStaticText>(Form, Parent, Name, Left, Top, Width, 17);
  t->SetAutoSize(false);
  t->SetCaption(Caption);
  return t;
}

// The range is set before the position, so the starting position is taken within the new range.
TTrackBar* SynSlider(TForm* Form, TWinControl* Parent, const String& Name, int Min, int Max, int Pos,
                     int Left, int Top, int Width) {
  auto* t = SynMake<TTrackBar>(Form, Parent, Name, Left, Top, Width, 30);
  t->SetRange(Min, Max);
  t->SetPosition(Pos);
  return t;
}

// Items are added in the order given and Index picks the one first selected.
TRadioGroup* SynGroup(TForm* Form, TWinControl* Parent, const String& Name, const String& Caption,
                      std::initializer_list<const char*> Items, int Index, int Left, int Top, int Width,
                      int Height) {
  auto* g = SynMake<TRadioGroup>(Form, Parent, Name, Left, Top, Width, Height);
  g->SetCaption(Caption);
  for (const char* s : Items) g->Items()->Add(s);
  g->SetItemIndex(Index);
  return g;
}

// Buttons sit on the form itself, not on a panel, all 110 by 27, and stay hidden until
// RmSzOkBtnClick opens the set-up page.
TButton* SynButton(TForm* Form, const String& Name, const String& Caption, int Left, int Top) {
  auto* b = SynMake<TButton>(Form, Form, Name, Left, Top, 110, 27);
  b->SetCaption(Caption);
  b->SetVisible(false);
  return b;
}

// Enabling and showing go together, so a hidden control also takes no input.
void SynShow(TControl* c, bool On) {
  c->SetEnabled(On);
  c->SetVisible(On);
}

// Both tables are indexed by speaker number k, in the order of the TSpkr values, and are shared by
// the legend and the room picture.
const char* const kLegendText[kSpkrCount] = {"Front Left",          "Front Right",   "Front Center",
                                             "Low Freq. Subwoofer", "Back Left",     "Back Right",
                                             "Surround Left",       "Surround Right"};
const TColor kSpkrColour[kSpkrCount] = {clLime, clAqua, clFuchsia, clYellow,
                                        clGray, clBlue, clTeal,    clMaroon};

}  // namespace

// All pages are built at once and stacked at the same place; only the room page starts visible,
// and the other panels and texts are shown by the handlers.
TSynthEXTDlg::TSynthEXTDlg(TComponent* Owner) : TForm(Owner) {
  SetName("SynthEXTDlg");
  SetCaption("Synthesize Multi-Channel EXT FIle Setup Dialog");
  SetBorderStyle(bsDialog);
  SetFormStyle(fsStayOnTop);
  SetPosition(poScreenCenter);
  SetShowHint(true);
  SetHelpContext(83);
  SetHeight(404);
  SetWidth(474);
  BuildRoomPage();
  BuildSetupPage();
  BuildPositionPage();
  BuildProgress();
  // Skip stays true until RmSzOkBtnClick has set the room size and scale, so earlier position
  // slider changes only update their text.
  Skip = true;
}

// DeleteTemps runs whenever the dialog is destroyed, however it ended.
TSynthEXTDlg::~TSynthEXTDlg() { DeleteTemps(); }

void TSynthEXTDlg::BuildRoomPage() {
  RmSzPnl = SynMake<TPanel>(this, this, "RmSzPnl", 8, 8, 450, 350);
  RmSzPnl->SetCaption("");
  ModeRGrp = SynGroup(this, RmSzPnl, "ModeRGrp", " Choose Multi-Channel Surround or Stereo: ",
                      {"Multi-Channel Surround (2.1, 5.0, 5.1, 7.0, 7.1)",
                       "Straight 5.1 Channel Stereo (FL = BL, FR = BR,  FC = FL + FR, LFS)",
                       "Straight 7.1 Channel Stereo (FL = SL = BL, FR = SR = BR,  FC = FL + FR, LFS)"},
                      0, 8, 8, 434, 96);
  // The room size box matters only for the surround mode; ModeRGrpClick hides it for the two
  // straight modes.
  RmSzGrpBx = SynMake<TGroupBox>(this, RmSzPnl, "RmSzGrpBx", 8, 110, 434, 180);
  RmSzGrpBx->SetCaption(" Room Size: ");
  SynText(this, RmSzGrpBx, "RmWidthLbl", "Room Width (ft)", 10, 22, 200);
  RmWidthTrkBr = SynSlider(this, RmSzGrpBx, "RmWidthTrkBr", 10, 200, 25, 10, 42, 340);
  RmWidthEdit = SynMake<TEdit>(this, RmSzGrpBx, "RmWidthEdit", 360, 46, 50, 21);
  SynText(this, RmSzGrpBx, "RmDepthLbl", "Room Depth (ft)", 10, 96, 200);
  RmDepthTrkBr = SynSlider(this, RmSzGrpBx, "RmDepthTrkBr", 10, 200, 50, 10, 116, 340);
  RmDepthEdit = SynMake<TEdit>(this, RmSzGrpBx, "RmDepthEdit", 360, 120, 50, 21);
  for (TTrackBar* t : {RmWidthTrkBr, RmDepthTrkBr}) {
    t->SetPageSize(5);
    t->SetFrequency(5);
  }
  for (TEdit* e : {RmWidthEdit, RmDepthEdit}) {
    e->SetReadOnly(true);
    // Three characters suffice because the sliders stop at 200.
    e->SetMaxLength(3);
  }
  // The texts are set by hand because the starting positions were set before the OnChange handlers
  // are attached below, so those handlers never ran for them.
  RmWidthEdit->SetText("25");
  RmDepthEdit->SetText("50");
  RmSzOkBtn = SynMake<TButton>(this, RmSzPnl, "RmSzOkBtn", 180, 304, 88, 27);
  RmSzOkBtn->SetCaption("OK");

  ModeRGrp->OnClick = [this](TObject* s) { ModeRGrpClick(s); };
  RmWidthTrkBr->OnChange = [this](TObject* s) { RmWidthTrkBrChange(s); };
  RmDepthTrkBr->OnChange = [this](TObject* s) { RmDepthTrkBrChange(s); };
  RmSzOkBtn->OnClick = [this](TObject* s) { RmSzOkBtnClick(s); };
}

// The set-up page starts at layout 5.1 (index 2) and small speakers; the room picture panel stands
// to its right at 344, beyond the form's first width.
void TSynthEXTDlg::BuildSetupPage() {
  SpkrPnl = SynMake<TPanel>(this, this, "SpkrPnl", 8, 8, 330, 470);
  SpkrPnl->SetCaption("");
  SpkrPnl->SetVisible(false);
  ChRGrp = SynGroup(this, SpkrPnl, "ChRGrp", " Choose Speaker/Channel Format: ",
                    {"2.1 (FL, FR, LFS)", "5.0 (FL, FR, FC, BL, BR)", "5.1 (FL, FR, FC, LFS,  BL, BR)",
                     "7.0 (FL, FR, FC, BL, BR, SL, SR)", "7.1 (FL, FR, FC, LFS, BL, BR, SL, SR)"},
                    2, 6, 4, 318, 112);
  SpkrSzRGrp = SynGroup(this, SpkrPnl, "SpkrSzRGrp",
                        " Choose Speaker Size: ", {"Small (<8\" cone)", "Large (8\" or larger cone)"}, 0, 6,
                        120, 318, 40);
  SpkrSzRGrp->SetColumns(2);
  SynText(this, SpkrPnl, "MLFCLbl", "Main Low Freq CutOff", 6, 166, 150);
  MLFCSTxt1 = SynText(this, SpkrPnl, "MLFCSTxt1", "40", 6, 188, 30);
  // The minimum 40 fits small speakers; SpkrSzRGrpClick lowers it to 20 for large ones.
  MLFCTrkBr = SynSlider(this, SpkrPnl, "MLFCTrkBr", 40, 100, 40, 36, 182, 210);
  MLFCTrkBr->SetHint("Low Freq Cutoff Freq for all channels except LFS");
  MLFCFrqSTxt = SynText(this, SpkrPnl, "MLFCFrqSTxt", "40 Hz.", 250, 188, 70);
  SynText(this, SpkrPnl, "SLFXLbl", "Sub Low Freq Crossover", 6, 216, 150);
  SLFXTrkBr = SynSlider(this, SpkrPnl, "SLFXTrkBr", 50, 150, 80, 36, 232, 210);
  SLFXTrkBr->SetHint("Upper Freq Cutoff for LFS");
  SLFXFrqSTxt = SynText(this, SpkrPnl, "SLFXFrqSTxt", "80 Hz.", 250, 238, 70);
  for (TTrackBar* t : {MLFCTrkBr, SLFXTrkBr}) {
    t->SetPageSize(5);
    t->SetFrequency(5);
  }
  EchRvbRGrp = SynGroup(this, SpkrPnl, "EchRvbRGrp", " Choose Reverb Mode: ", {"NONE", "Echo", "Reverb"}, 2,
                        6, 268, 318, 40);
  EchRvbRGrp->SetColumns(3);
  LgdGrpBx = SynMake<TGroupBox>(this, SpkrPnl, "LgdGrpBx", 6, 314, 318, 120);
  LgdGrpBx->SetCaption(" Legend: ");
  // The legend runs in two columns of four rows: k = 5 gives column 1, row 2, so its shape sits at
  // 166, 70.
  for (int k = 0; k < kSpkrCount; ++k) {
    const int col = k % 2, row = k / 2;
    auto* s =
        SynMake<TShape>(this, LgdGrpBx, "LgdShp" + IntToStr(k + 1), 10 + col * 156, 22 + row * 24, 12, 12);
    s->Brush()->SetColor(kSpkrColour[k]);
    auto* t = SynText(this, LgdGrpBx, "LgdTxt" + IntToStr(k + 1), kLegendText[k], 28 + col * 156,
                      20 + row * 24, 126);
    // Only the two front speakers, which every layout has, start visible; RmPaintBxPaint reveals
    // the others as it draws them.
    s->SetVisible(k < 2);
    t->SetVisible(k < 2);
    LgdShp[static_cast<std::size_t>(k)] = s;
    LgdTxt[static_cast<std::size_t>(k)] = t;
  }

  RmPnl = SynMake<TPanel>(this, this, "RmPnl", 344, 8, 404, 470);
  RmPnl->SetCaption("");
  RmPnl->SetVisible(false);
  RmPaintBx = SynMake<TPaintBox>(this, RmPnl, "RmPaintBx", 2, 2, 400, 400);
  RmPaintBx->SetHint("Room Layout");
  RmSzSTxt = SynText(this, RmPnl, "RmSzSTxt", "Room Size:", 4, 410, 396);
  GSzSTxt = SynText(this, RmPnl, "GSzSTxt", "Grid Size: 1 square = ", 4, 432, 140);
  // The text auto-sizes so that the next text can start at its measured right edge.
  GSzSTxt->SetAutoSize(true);  // the grid's size reads on from its caption
  GSzSTxt1 = SynText(this, RmPnl, "GSzSTxt1", "10 ft x 10 ft", GSzSTxt->Left() + GSzSTxt->Width(), 432, 200);

  // The buttons stand at 484, below the panels, which is why RmSzOkBtnClick enlarges the form to
  // 760 by 552.
  SetSpkrBtn = SynButton(this, "SetSpkrBtn", "Set Spkr Position", 8, 484);
  RstRmBtn = SynButton(this, "RstRmBtn", "Reset Room Size", 126, 484);
  OKBtn = SynButton(this, "OKBtn", "OK", 520, 484);
  OKBtn->SetHint("Create The File");
  CancelBtn = SynButton(this, "CancelBtn", "Cancel", 638, 484);
  // Cancel ends the modal run by itself and also answers the Escape key.
  CancelBtn->SetModalResult(mrCancel);
  CancelBtn->SetCancel(true);
  ExtSaveDlg = new TSaveDialog(this);
  ExtSaveDlg->SetName("ExtSaveDlg");
  ExtSaveDlg->SetFilter("Wave Sound (*.wav)|*.wav");
  ExtSaveDlg->SetDefaultExt("wav");
  ExtSaveDlg->SetOptions({ofOverwritePrompt, ofHideReadOnly, ofEnableSizing});

  ChRGrp->OnClick = [this](TObject* s) { ChRGrpClick(s); };
  SpkrSzRGrp->OnClick = [this](TObject* s) { SpkrSzRGrpClick(s); };
  MLFCTrkBr->OnChange = [this](TObject* s) { MLFCTrkBrChange(s); };
  SLFXTrkBr->OnChange = [this](TObject* s) { SLFXTrkBrChange(s); };
  RmPaintBx->OnPaint = [this](TObject* s) { RmPaintBxPaint(s); };
  SetSpkrBtn->OnClick = [this](TObject* s) { SetSpkrBtnClick(s); };
  RstRmBtn->OnClick = [this](TObject* s) { RstRmBtnClick(s); };
  OKBtn->OnClick = [this](TObject* s) { OKBtnClick(s); };
}

// Eight boxes are laid out in two columns of four rows in cells of 164 by 116; only the front left
// and right boxes start visible and SetSpkrBtnClick shows the rest by layout.
void TSynthEXTDlg::BuildPositionPage() {
  SpkrPosPnl = SynMake<TPanel>(this, this, "SpkrPosPnl", 8, 8, 330, 470);
  SpkrPosPnl->SetCaption("");
  SpkrPosPnl->SetVisible(false);
  struct TSub {
    TGroupBox** Pnl;
    const char* Name;
    const char* Title;
    bool Shown;
  } subs[] = {{&FLPnl, "FLPnl", "Front Left Speaker Pos.", true},
              {&FRPnl, "FRPnl", "Front Right Speaker Pos.", true},
              {&SLPnl, "SLPnl", "Side Left Speaker Pos.", false},
              {&SRPnl, "SRPnl", "Side Right Speaker Pos.", false},
              {&BLPnl, "BLPnl", "Back Left Speaker Pos.", false},
              {&BRPnl, "BRPnl", "Back Right Speaker Pos.", false},
              {&FCPnl, "FCPnl", "Front Center Speaker Pos", false},
              {&LFSPnl, "LFSPnl", "Low Freq. Subwoofer Pos.", false}};
  for (int i = 0; i < 8; ++i) {
    auto* g =
        SynMake<TGroupBox>(this, SpkrPosPnl, subs[i].Name, 2 + (i % 2) * 164, 2 + (i / 2) * 116, 160, 112);
    g->SetCaption(subs[i].Title);
    g->SetVisible(subs[i].Shown);
    *subs[i].Pnl = g;
  }
  // Each row of this table puts one slider with its label and value text into a box; Row 0 or 1 is
  // the slider's place in that box.
  struct TPos {
    TGroupBox* Pnl;
    TTrackBar** Slider;
    TStaticText** Text;
    const char* Name;
    const char* Caption;
    int Min, Max, Pos, Row;
  } pos[] = {{FLPnl, &FLLWTrkBr, &FLLWSTxt, "FLLW", "Distance to Left Wall:", 1, 40, 1, 0},
             {FLPnl, &FLFWTrkBr, &FLFWSTxt, "FLFW", "Distance to Front Wall:", 1, 20, 1, 1},
             {FRPnl, &FRRWTrkBr, &FRRWSTxt, "FRRW", "Distance to Right Wall:", 1, 40, 1, 0},
             {FRPnl, &FRFWTrkBr, &FRFWSTxt, "FRFW", "Distance to Front Wall:", 1, 20, 1, 1},
             {SLPnl, &SLLWTrkBr, &SLLWSTxt, "SLLW", "Distance to Left Wall:", 1, 40, 1, 0},
             {SLPnl, &SLFWTrkBr, &SLFWSTxt, "SLFW", "Feet From Left Center:", -50, 50, 0, 1},
             {SRPnl, &SRRWTrkBr, &SRRWSTxt, "SRRW", "Distance to Right Wall:", 1, 40, 1, 0},
             {SRPnl, &SRFWTrkBr, &SRFWSTxt, "SRFW", "Feet From Right Center:", -50, 50, 0, 1},
             {BLPnl, &BLLWTrkBr, &BLLWSTxt, "BLLW", "Distance to Left Wall:", 1, 40, 1, 0},
             {BLPnl, &BLBWTrkBr, &BLBWSTxt, "BLBW", "Distance to Back Wall:", 1, 20, 1, 1},
             {BRPnl, &BRRWTrkBr, &BRRWSTxt, "BRRW", "Distance to Right Wall:", 1, 40, 1, 0},
             {BRPnl, &BRBWTrkBr, &BRBWSTxt, "BRBW", "Distance to Back Wall:", 1, 20, 1, 1}};
  for (const auto& p : pos) {
    // The side panels' rows stand closer, leaving room under their last slider's ticks for
    // the "Bk", "C" and "Frnt" marks.
    const bool side = p.Pnl == SLPnl || p.Pnl == SRPnl;
    // Row 1 lies at 64 in a normal box and at 56 in a side box.
    const int y = 16 + p.Row * (side ? 40 : 48);
    SynText(this, p.Pnl, String(p.Name) + "Lbl", p.Caption, 6, y, 150);
    TTrackBar* t = SynSlider(this, p.Pnl, String(p.Name) + "TrkBr", p.Min, p.Max, p.Pos, 2, y + 16, 110);
    if (side) t->SetHeight(24);
    // Only the two side sliders have a negative minimum; they run around a centre of 0 and get a
    // tick every 5.
    if (p.Min < 0) t->SetFrequency(5);
    TStaticText* v =
        SynText(this, p.Pnl, String(p.Name) + "STxt", p.Min < 0 ? "0 ft." : "1 ft.", 112, y + 22, 46);
    *p.Slider = t;
    *p.Text = v;
    // Capturing the slider and its text lets one handler serve all twelve sliders.
    t->OnChange = [this, t, v](TObject*) { PosTrkBrChange(t, v); };
  }
  // The marks stand at 99, under the last slider of each side box.
  for (TGroupBox* g : {SLPnl, SRPnl}) {
    SynText(this, g, g->Name() + "BkLbl", "Bk", 6, 99, 20);
    SynText(this, g, g->Name() + "CLbl", "C", 54, 99, 12);
    SynText(this, g, g->Name() + "FrntLbl", "Frnt", 84, 99, 30);
  }
  // Front centre and subwoofer have no sliders; their texts are filled by CalcSpkrLoc when it
  // reports them set.
  SynText(this, FCPnl, "FCLWLbl", "Distance to Left Wall:", 6, 20, 150);
  FCLWSTxt = SynText(this, FCPnl, "FCLWSTxt", "20 ft.", 6, 40, 80);
  SynText(this, FCPnl, "FCFWLbl", "Distance to Front Wall:", 6, 64, 150);
  FCFWSTxt = SynText(this, FCPnl, "FCFWSTxt", "1 ft.", 6, 84, 80);
  LFSSTxt1 = SynText(this, LFSPnl, "LFSSTxt1", "Distance to Left Wall:", 6, 18, 150);
  LFSLWSTxt = SynText(this, LFSPnl, "LFSLWSTxt", "20 ft.", 6, 36, 80);
  SynText(this, LFSPnl, "LFSFWLbl", "Distance to Front Wall:", 6, 54, 150);
  LFSFWSTxt = SynText(this, LFSPnl, "LFSFWSTxt", "1 ft.", 6, 72, 80);
  LFSPosChkBx = SynMake<TCheckBox>(this, LFSPnl, "LFSPosChkBx", 6, 90, 150, 17);
  LFSPosChkBx->SetCaption("Reverse Position");
  LFSPosChkBx->OnClick = [this](TObject* s) { LFSPosChkBxClick(s); };
}

// The progress texts sit on the form itself and stay hidden until the run shows them.
void TSynthEXTDlg::BuildProgress() {
  PrcIDSTxt = SynText(this, this, "PrcIDSTxt", "Creating Front Left & Front Right Channels...", 8, 10, 380);
  SmplPrgSTxt = SynText(this, this, "SmplPrgSTxt", "Processing Samle:", 8, 36, 120);
  PrgSTxt = SynText(this, this, "PrgSTxt", "1", 130, 36, 120);
  for (TControl* c : {static_cast<TControl*>(PrcIDSTxt), static_cast<TControl*>(SmplPrgSTxt),
                      static_cast<TControl*>(PrgSTxt)})
    c->SetVisible(false);
}

void TSynthEXTDlg::RmWidthTrkBrChange(TObject*) { RmWidthEdit->SetText(IntToStr(RmWidthTrkBr->Position())); }
void TSynthEXTDlg::RmDepthTrkBrChange(TObject*) { RmDepthEdit->SetText(IntToStr(RmDepthTrkBr->Position())); }
void TSynthEXTDlg::MLFCTrkBrChange(TObject*) {
  MLFCFrqSTxt->SetCaption(IntToStr(MLFCTrkBr->Position()) + " Hz.");
}
void TSynthEXTDlg::SLFXTrkBrChange(TObject*) {
  SLFXFrqSTxt->SetCaption(IntToStr(SLFXTrkBr->Position()) + " Hz.");
}

// The value text always follows the slider, but the location and picture wait until Skip is
// cleared, since the room size and scale are unset before that.
void TSynthEXTDlg::PosTrkBrChange(TTrackBar* Slider, TStaticText* Text) {
  Text->SetCaption(IntToStr(Slider->Position()) + " ft.");
  if (Skip) return;
  CalcSpkrLoc();
  RmPaintBx->Repaint();
}

void TSynthEXTDlg::LFSPosChkBxClick(TObject*) {
  CalcSpkrLoc();
  RmPaintBx->Repaint();
}

void TSynthEXTDlg::ChRGrpClick(TObject*) {
  CalcSpkrLoc();
  RmPaintBx->Repaint();
}

// Large speakers (item 1) allow a cutoff down to 20 Hz, small ones from 40; the position jumps to
// the new minimum and both texts show it.
void TSynthEXTDlg::SpkrSzRGrpClick(TObject*) {
  const int f = SpkrSzRGrp->ItemIndex() == 1 ? 20 : 40;
  MLFCTrkBr->SetMin(f);
  MLFCTrkBr->SetPosition(f);
  MLFCSTxt1->SetCaption(IntToStr(f));
  MLFCFrqSTxt->SetCaption(IntToStr(f) + " Hz.");
}

void TSynthEXTDlg::ModeRGrpClick(TObject*) { SynShow(RmSzGrpBx, ModeRGrp->ItemIndex() == 0); }

// The twelve slider positions are copied into one record for the free CalcSpkrLoc.
TSpkrSliders TSynthEXTDlg::Sliders() const {
  TSpkrSliders s;
  s.FLLW = FLLWTrkBr->Position();
  s.FLFW = FLFWTrkBr->Position();
  s.FRRW = FRRWTrkBr->Position();
  s.FRFW = FRFWTrkBr->Position();
  s.SLLW = SLLWTrkBr->Position();
  s.SLFW = SLFWTrkBr->Position();
  s.SRRW = SRRWTrkBr->Position();
  s.SRFW = SRFWTrkBr->Position();
  s.BLLW = BLLWTrkBr->Position();
  s.BLBW = BLBWTrkBr->Position();
  s.BRRW = BRRWTrkBr->Position();
  s.BRBW = BRBWTrkBr->Position();
  return s;
}

// The free function fills SpkrLoc from room size, scale, slider positions, layout index and the
// reverse flag; its texts are copied only for the speakers it marks as set.
void TSynthEXTDlg::CalcSpkrLoc() {
  TSpkrTexts t;
  ::CalcSpkrLoc(RmWidth, RmDepth, ScaleFact, Sliders(), ChRGrp->ItemIndex(), LFSPosChkBx->Checked(), SpkrLoc,
                t);
  if (t.FCSet) {
    FCLWSTxt->SetCaption(t.FCLWSTxt);
    FCFWSTxt->SetCaption(t.FCFWSTxt);
  }
  if (t.LFSSet) {
    LFSSTxt1->SetCaption(t.LFSSTxt1);
    LFSLWSTxt->SetCaption(t.LFSLWSTxt);
    LFSFWSTxt->SetCaption(t.LFSFWSTxt);
  }
}

// The box is cleared, the room drawn in black over PW by PD pixels with a red grid, the listener
// drawn at the centre and each speaker the layout has drawn as a coloured square at its location.
void TSynthEXTDlg::RmPaintBxPaint(TObject*) {
  TCanvas* c = RmPaintBx->Canvas();
  const Integer PW = RoomPixels(RmWidth, ScaleFact), PD = RoomPixels(RmDepth, ScaleFact);
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(TRect{0, 0, RmPaintBx->Width(), RmPaintBx->Height()});
  c->Brush()->SetColor(clBlack);
  c->FillRect(TRect{0, 0, PW - 1, PD - 1});
  c->Pen()->SetColor(clRed);
  // Grid lines fall every 40 pixels at 39, 79 and so on, at most nine each way, and stop inside
  // the room's edge.
  for (int y = 39, n = 0; n < 9 && y < PD - 1; y += 40, ++n) {
    c->MoveTo(0, y);
    c->LineTo(PW - 1, y);
  }
  for (int x = 39, n = 0; n < 9 && x < PW - 1; x += 40, ++n) {
    c->MoveTo(x, 0);
    c->LineTo(x, PD - 1);
  }
  // The listener circle alone is drawn with XOR; the pen mode is put back before the speakers are
  // drawn.
  const TPenMode was = c->Pen()->Mode();
  c->Pen()->SetMode(pmXor);
  c->Pen()->SetColor(clWhite);
  c->Brush()->SetColor(clWhite);
  // The centre is half the room's size in pixels, rounded to the nearest pixel.
  const Integer cx = static_cast<Integer>(std::llrint(static_cast<Extended>(RmWidth) * ScaleFact / 2));
  const Integer cy = static_cast<Integer>(std::llrint(static_cast<Extended>(RmDepth) * ScaleFact / 2));
  // The circle fills a 13-pixel box around that centre.
  c->Ellipse(cx - 7, cy - 7, cx + 6, cy + 6);
  const int layout = ChRGrp->ItemIndex();
  c->Pen()->SetMode(was);
  c->Pen()->SetColor(clBlack);
  for (int k = 0; k < kSpkrCount; ++k) {
    const auto sp = static_cast<TSpkr>(k);
    if (!LayoutHas(layout, sp)) continue;
    const TSpkrLoc& l = SpkrLoc[static_cast<std::size_t>(k)];
    c->Brush()->SetColor(kSpkrColour[k]);
    // Each speaker is an 11-pixel square whose top-left corner is its computed location.
    c->Rectangle(l.Left, l.Top, l.Left + 11, l.Top + 11);
    // Legend entries are only revealed here, never hidden again.
    if (k >= 2) {
      LgdShp[static_cast<std::size_t>(k)]->SetVisible(true);
      SynShow(LgdTxt[static_cast<std::size_t>(k)], true);
    }
  }
}

// The straight modes need no room: mode 1 makes five channels, mode 2 seven, and the dialog closes
// with mrYes; the surround mode opens the set-up page.
void TSynthEXTDlg::RmSzOkBtnClick(TObject*) {
  const int mode = ModeRGrp->ItemIndex();
  if (mode == 1 || mode == 2) {
    CreateStraightChannels(mode == 1 ? 5 : 7);
    SetModalResult(mrYes);
    return;
  }
  RmWidth = RmWidthTrkBr->Position();
  RmDepth = RmDepthTrkBr->Position();
  SynShow(RmSzPnl, false);
  SynShow(SpkrPnl, true);
  // The form grows from 474 by 404 to 760 by 552; moving it 143 left and 74 up, half of each
  // growth, keeps its centre in place.
  SetBounds(Left() - 143, Top() - 74, 760, 552);
  for (TControl* c :
       {static_cast<TControl*>(RmPnl), static_cast<TControl*>(OKBtn), static_cast<TControl*>(SetSpkrBtn),
        static_cast<TControl*>(RstRmBtn), static_cast<TControl*>(CancelBtn)})
    SynShow(c, true);
  ScaleFact = RoomScaleFact(RmWidth, RmDepth);
  GridScaleFact = RoomGridScaleFact(RmWidth, RmDepth);
  RmSzSTxt->SetCaption("Room Size: " + IntToStr(RmWidth) + " ft. Wide by " + IntToStr(RmDepth) +
                       " ft. Deep.");
  const String g = FloatToStrF(GridScaleFact, ffFixed, 2, 2);
  GSzSTxt1->SetCaption(g + "ft x " + g + "ft");
  // Wall sliders reach half the room: a 25 ft room gives a maximum of 12, ticks every 1 and a page
  // of 2; below 20 ft, hw / 10 is 0.
  const Integer hw = RmWidth / 2, hd = RmDepth / 2;
  for (TTrackBar* t : {FLLWTrkBr, FRRWTrkBr, SLLWTrkBr, SRRWTrkBr, BLLWTrkBr, BRRWTrkBr}) {
    t->SetMax(hw);
    t->SetFrequency(hw / 10);
    t->SetPageSize(2 * (hw / 10));
  }
  for (TTrackBar* t : {FLFWTrkBr, FRFWTrkBr, BLBWTrkBr, BRBWTrkBr}) {
    t->SetMax(hd);
    t->SetFrequency(hd / 10);
    t->SetPageSize(2 * (hd / 10));
  }
  // Side sliders run a quarter of the depth each way by integer division: 50 ft deep gives -12 to
  // 12, recentred at 0.
  const Integer v = RmDepth * 10 / 40;
  for (TTrackBar* t : {SLFWTrkBr, SRFWTrkBr}) {
    t->SetMax(v);
    t->SetMin(-v);
    t->SetPosition(0);
  }
  // Skip is cleared before the first calculation, so from here slider changes move the speakers
  // and redraw.
  Skip = false;
  CalcSpkrLoc();
  Refresh();
  RmPaintBx->Repaint();
}

// The button toggles by its caption: the first press swaps the set-up page for the position page,
// the second ("Done") swaps back and recalculates.
void TSynthEXTDlg::SetSpkrBtnClick(TObject*) {
  const int l = ChRGrp->ItemIndex();
  if (SetSpkrBtn->Caption() == "Set Spkr Position") {
    SynShow(SpkrPnl, false);
    SynShow(SpkrPosPnl, true);
    SetSpkrBtn->SetCaption("Done");
    // Index 1 and up (5.0 onwards) have centre and back speakers, index 3 and up (7.0, 7.1) side
    // speakers; the subwoofer box follows LayoutHas.
    SynShow(FCPnl, l >= 1);
    SynShow(LFSPnl, LayoutHas(l, spLFS));
    SynShow(BLPnl, l >= 1);
    SynShow(BRPnl, l >= 1);
    SynShow(SLPnl, l >= 3);
    SynShow(SRPnl, l >= 3);
    // Reset and OK are hidden while positions are edited, so the dialog can be neither confirmed
    // nor reset from this page.
    SynShow(RstRmBtn, false);
    SynShow(OKBtn, false);
    return;
  }
  for (TControl* c :
       {static_cast<TControl*>(FCPnl), static_cast<TControl*>(LFSPnl), static_cast<TControl*>(BLPnl),
        static_cast<TControl*>(BRPnl), static_cast<TControl*>(SLPnl), static_cast<TControl*>(SRPnl),
        static_cast<TControl*>(SpkrPosPnl)})
    SynShow(c, false);
  SynShow(SpkrPnl, true);
  SetSpkrBtn->SetCaption("Set Spkr Position");
  SynShow(RstRmBtn, true);
  SynShow(OKBtn, true);
  CalcSpkrLoc();
  Refresh();
  RmPaintBx->Repaint();
}

// The move and growth of RmSzOkBtnClick are undone and the room page shown again; Skip stays
// false, and RmWidth and RmDepth keep their values until OK is pressed again.
void TSynthEXTDlg::RstRmBtnClick(TObject*) {
  for (TControl* c :
       {static_cast<TControl*>(SpkrPnl), static_cast<TControl*>(SpkrPosPnl), static_cast<TControl*>(RmPnl),
        static_cast<TControl*>(OKBtn), static_cast<TControl*>(SetSpkrBtn), static_cast<TControl*>(RstRmBtn),
        static_cast<TControl*>(CancelBtn)})
    SynShow(c, false);
  SetBounds(Left() + 143, Top() + 74, 474, 404);
  SynShow(RmSzPnl, true);
  Refresh();
}

// dwLength is set as GlobalMemoryStatus requires; the free physical memory goes to the out
// parameter and the free page file is returned.
Cardinal TSynthEXTDlg::GetMemStatus(Cardinal& cPhysAvail) {
  MEMORYSTATUS ms{};
  ms.dwLength = sizeof ms;
  GlobalMemoryStatus(&ms);
  cPhysAvail = ms.dwAvailPhys;
  return ms.dwAvailPageFile;
}
