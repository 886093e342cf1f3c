// The main window's controls, built in code in the order of the window's design: menus, tool
// panel, time display, transport panels, information panel, equalizer, playlist area, the
// slider's pictures, dialogs and timer.
#include "U_Brisona2Main.h"

namespace {

// Creates a control of type T with Owner passed to its constructor, then gives it its name, parent
// and bounds in that order. The top edge is called T_ only because T already names the type.
template <class T>
T* LayoutMake(TComponent* Owner, TWinControl* Parent, const char* Name, int L, int T_, int W, int H) {
  auto* c = new T(Owner);
  c->SetName(Name);
  c->SetParent(Parent);
  c->SetBounds(L, T_, W, H);
  return c;
}

// Appends a new menu item under Parent, so the order of calls is the order of the entries. Items
// built with Enabled false stay greyed until other code turns them on; OpenSpdBtn1Click, for
// example, enables FileInfo1, TagInfo1, CloseMp31 and DecodetoFile1 once a file opens.
TMenuItem* LayoutItem(TComponent* Owner, TMenuItem* Parent, const char* Name, const char* Caption,
                      bool Enabled = true) {
  auto* m = new TMenuItem(Owner);
  m->SetName(Name);
  m->SetCaption(Caption);
  m->SetEnabled(Enabled);
  Parent->Add(m);
  return m;
}

// A separator gets the caption "-", no name and no field, so nothing can reach it later.
void LayoutSeparator(TComponent* Owner, TMenuItem* Parent) {
  auto* m = new TMenuItem(Owner);
  m->SetCaption("-");
  Parent->Add(m);
}

// Every tool button is 28 by 28 at top 4, and only the left edge varies. The callers step that
// edge by 32 (6, 38, 70, ...), which leaves a 4-pixel gap between buttons.
TSpeedButton* LayoutSpeed(TComponent* Owner, TWinControl* Parent, const char* Name, const char* Hint, int L) {
  auto* b = LayoutMake<TSpeedButton>(Owner, Parent, Name, L, 4, 28, 28);
  b->SetHint(Hint);
  b->SetShowHint(true);
  return b;
}

// Each transport button starts disabled, sitting at top 3 and 28 high inside the 34-high transport
// panels. OpenSpdBtn1Click enables PlayBitBtn1 only after the wave device opens.
TBitBtn* LayoutBitBtn(TComponent* Owner, TWinControl* Parent, const char* Name, const char* Caption, int L,
                      int W) {
  auto* b = LayoutMake<TBitBtn>(Owner, Parent, Name, L, 3, W, 28);
  b->SetCaption(Caption);
  b->SetEnabled(false);
  return b;
}

// Rows are 21 pixels apart: row n puts its label at top 6+21n and its edit at 3+21n, so the label
// text lines up with the edit's text. Row 5 ends at 108+20=128 inside the 134-high InfoPnl1. The
// edit is read-only and skipped by Tab, and only the edit is returned; the label has no name.
TEdit* LayoutInfoRow(TComponent* Owner, TWinControl* Parent, const char* Name, const char* Label, int Row) {
  auto* l = LayoutMake<TLabel>(Owner, Parent, "", 4, 6 + Row * 21, 76, 17);
  l->SetCaption(Label);
  auto* e = LayoutMake<TEdit>(Owner, Parent, Name, 82, 3 + Row * 21, 252, 20);
  e->SetReadOnly(true);
  e->SetTabStop(false);
  return e;
}

// The caption is cleared so that no panel text shows behind the controls placed on it.
TPanel* LayoutPanel(TComponent* Owner, TWinControl* Parent, const char* Name, int L, int T_, int W, int H) {
  auto* p = LayoutMake<TPanel>(Owner, Parent, Name, L, T_, W, H);
  p->SetCaption("");
  return p;
}

}  // namespace

// Builds the menu bar top-down and attaches it with SetMenu only after every item exists.
// File-dependent and playlist items start disabled.
void TMainForm1::BuildMenus() {
  MainMenu1 = new TMainMenu(this);
  MainMenu1->SetName("MainMenu1");
  TMenuItem* root = MainMenu1->Items();
  File1 = LayoutItem(this, root, "File1", "File");
  OpenMp31 = LayoutItem(this, File1, "OpenMp31", "Open Mp3 ");
  CloseMp31 = LayoutItem(this, File1, "CloseMp31", "Close Mp3", false);
  LayoutSeparator(this, File1);
  DecodetoFile1 = LayoutItem(this, File1, "DecodetoFile1", "Decode to File", false);
  LayoutSeparator(this, File1);
  Exit1 = LayoutItem(this, File1, "Exit1", "Exit");
  View1 = LayoutItem(this, root, "View1", "View");
  FileInfo1 = LayoutItem(this, View1, "FileInfo1", "File Info", false);
  TagInfo1 = LayoutItem(this, View1, "TagInfo1", "Tag Info", false);
  Playlist1 = LayoutItem(this, root, "Playlist1", "Playlist");
  ShowPlay1 = LayoutItem(this, Playlist1, "ShowPlay1", "Show Playlist Area");
  HidePlay1 = LayoutItem(this, Playlist1, "HidePlay1", "Hide Playlist Area", false);
  LayoutSeparator(this, Playlist1);
  OpenPlaylist1 = LayoutItem(this, Playlist1, "OpenPlaylist1", "Open Playlist", false);
  ClosePlaylist1 = LayoutItem(this, Playlist1, "ClosePlaylist1", "Close Playlist", false);
  SavePlaylist1 = LayoutItem(this, Playlist1, "SavePlaylist1", "Save Playlist", false);
  LayoutSeparator(this, Playlist1);
  AddSong1 = LayoutItem(this, Playlist1, "AddSong1", "Add Song", false);
  DeleteSong1 = LayoutItem(this, Playlist1, "DeleteSong1", "Delete Song", false);
  LayoutSeparator(this, Playlist1);
  PlayListPlay1 = LayoutItem(this, Playlist1, "PlayListPlay1", "Playlist Play", false);
  PlayListStop1 = LayoutItem(this, Playlist1, "PlayListStop1", "Playlist Stop", false);
  PlayListPause1 = LayoutItem(this, Playlist1, "PlayListPause1", "Playlist Pause", false);
  PlayListNext1 = LayoutItem(this, Playlist1, "PlayListNext1", "Playlist Next", false);
  PlayListPrev1 = LayoutItem(this, Playlist1, "PlayListPrev1", "Playlist Previous", false);
  Options1 = LayoutItem(this, root, "Options1", "Options");
  SaveLastOpen1 = LayoutItem(this, Options1, "SaveLastOpen1", "Save Last Open");
  SaveEqSettings1 = LayoutItem(this, Options1, "SaveEqSettings1", "Save Eq Settings");
  UseXPStyle1 = LayoutItem(this, Options1, "UseXPStyle1", "Use XP Style");
  // Use XP Style starts checked.
  UseXPStyle1->SetChecked(true);
  Help1 = LayoutItem(this, root, "Help1", "Help");
  About1 = LayoutItem(this, Help1, "About1", "About");
  SetMenu(MainMenu1);
}

// Builds the tool panel, the time display, both transport panels and the information rows.
void TMainForm1::BuildTopControls() {
  ToolPanel1 = LayoutPanel(this, this, "ToolPanel1", 0, 0, 200, 40);
  OpenSpdBtn1 = LayoutSpeed(this, ToolPanel1, "OpenSpdBtn1", "Open .mp3 File", 6);
  CloseSpdBtn1 = LayoutSpeed(this, ToolPanel1, "CloseSpdBtn1", "Close .mp3 file", 38);
  DecSpdBtn1 = LayoutSpeed(this, ToolPanel1, "DecSpdBtn1", "Decode .mp3 to .wav", 70);
  EqSpdBtn1 = LayoutSpeed(this, ToolPanel1, "EqSpdBtn1", "Eq On/Off", 102);
  EncSpdBtn1 = LayoutSpeed(this, ToolPanel1, "EncSpdBtn1", "Encode .wav to .mp3", 134);
  ShowPlaySpdBtn1 = LayoutSpeed(this, ToolPanel1, "ShowPlaySpdBtn1", "Show Playlist Area", 166);
  // Close and Decode need an open file; OpenSpdBtn1Click enables them and CloseSpdBtn1Click
  // disables them again.
  CloseSpdBtn1->SetEnabled(false);
  DecSpdBtn1->SetEnabled(false);

  TimePnl1 = LayoutPanel(this, this, "TimePnl1", 208, 0, 140, 40);
  TimePnl1->SetHint("Elapsed Time");
  TimePnl1->SetShowHint(true);
  TimeShape1 = LayoutMake<TShape>(this, TimePnl1, "TimeShape1", 4, 4, 132, 32);
  TimeShape1->Brush()->SetColor(clTeal);
  TimeSTxt1 = LayoutMake<TStaticText>(this, TimePnl1, "TimeSTxt1", 20, 9, 100, 22);
  TimeSTxt1->SetAutoSize(false);
  TimeSTxt1->SetAlignment(taCenter);
  TimeSTxt1->SetColor(clTeal);
  TimeSTxt1->Font()->SetColor(clWhite);
  TimeSTxt1->Font()->SetSize(12);
  TimeSTxt1->Font()->SetStyle({fsBold});
  TimeSTxt1->SetCaption("00:00.0");

  // PlayPnl1 and PlayLstPlyPnl1 have the same bounds, so only one of them may be visible; the
  // playlist panel is hidden below. The four buttons here are 82 wide at steps of 86, and the five
  // playlist buttons are 66 wide at steps of 68, the last ending at 276+66=342 of 348.
  PlayPnl1 = LayoutPanel(this, this, "PlayPnl1", 4, 78, 348, 34);
  RewBitBtn1 = LayoutBitBtn(this, PlayPnl1, "RewBitBtn1", "REWIND", 4, 82);
  PlayBitBtn1 = LayoutBitBtn(this, PlayPnl1, "PlayBitBtn1", "PLAY", 90, 82);
  PauseBitBtn1 = LayoutBitBtn(this, PlayPnl1, "PauseBitBtn1", "PAUSE", 176, 82);
  StopBitBtn1 = LayoutBitBtn(this, PlayPnl1, "StopBitBtn1", "STOP", 262, 82);
  PlayLstPlyPnl1 = LayoutPanel(this, this, "PlayLstPlyPnl1", 4, 78, 348, 34);
  PlyLstPrvBitBtn1 = LayoutBitBtn(this, PlayLstPlyPnl1, "PlyLstPrvBitBtn1", "Prev", 4, 66);
  PlyLstPlyBitBtn1 = LayoutBitBtn(this, PlayLstPlyPnl1, "PlyLstPlyBitBtn1", "Play", 72, 66);
  PlyLstPseBitBtn1 = LayoutBitBtn(this, PlayLstPlyPnl1, "PlyLstPseBitBtn1", "Pause", 140, 66);
  PlyLstStpBitBtn1 = LayoutBitBtn(this, PlayLstPlyPnl1, "PlyLstStpBitBtn1", "Stop", 208, 66);
  PlyLstNxtBitBtn1 = LayoutBitBtn(this, PlayLstPlyPnl1, "PlyLstNxtBitBtn1", "Next", 276, 66);
  PlayLstPlyPnl1->SetVisible(false);

  InfoPnl1 = LayoutPanel(this, this, "InfoPnl1", 4, 114, 348, 134);
  FleNameEdit1 = LayoutInfoRow(this, InfoPnl1, "FleNameEdit1", "File:", 0);
  StreamEdit1 = LayoutInfoRow(this, InfoPnl1, "StreamEdit1", "Stream Data:", 1);
  TitleEdit1 = LayoutInfoRow(this, InfoPnl1, "TitleEdit1", "Title:", 2);
  ArtistEdit1 = LayoutInfoRow(this, InfoPnl1, "ArtistEdit1", "Artist:", 3);
  AlbumEdit1 = LayoutInfoRow(this, InfoPnl1, "AlbumEdit1", "Album:", 4);
  DurEdit1 = LayoutInfoRow(this, InfoPnl1, "DurEdit1", "Duration:", 5);
}

// Builds the equalizer: one popup menu shared by both slider panels, nine vertical sliders with
// their value edits and captions, the scales, the clip indicators and the link buttons.
void TMainForm1::BuildEqualizer() {
  EqPopMenu1 = new TPopupMenu(this);
  EqPopMenu1->SetName("EqPopMenu1");
  RstEq = LayoutItem(this, EqPopMenu1->Items(), "RstEq", "Reset Eq Sliders to 0");
  RestoreEq = LayoutItem(this, EqPopMenu1->Items(), "RestoreEq", "Restore Saved Eq Settings");

  EqPnl1 = LayoutPanel(this, this, "EqPnl1", 4, 250, 348, 150);
  EqPnl2 = LayoutPanel(this, EqPnl1, "EqPnl2", 2, 2, 236, 146);
  EqPnl3 = LayoutPanel(this, EqPnl1, "EqPnl3", 240, 2, 106, 146);
  for (TPanel* p : {EqPnl2, EqPnl3}) {
    p->SetHint("Eq Settings - Right Click for Menu");
    p->SetShowHint(true);
    p->SetPopupMenu(EqPopMenu1);
  }
  // kBands gives captions to the first seven sliders only; indices 7 and 8 are captioned Left and
  // Right in the loop.
  static const char* const kBands[7] = {"50", "140", "375", "1k", "2.3k", "5.3k", "12k"};
  static const char* const kSliderNames[9] = {"TrkBr50",  "TrkBr140", "TrkBr375", "TrkBr1k", "TrkBr23k",
                                              "TrkBr53k", "TrkBr12k", "TrkBrLG",  "TrkBrRG"};
  static const char* const kEditNames[9] = {"Eq50Edit1",  "Eq140Edit1", "Eq375Edit1",
                                            "Eq1kEdit1",  "Eq23kEdit1", "Eq53kEdit1",
                                            "Eq12kEdit1", "EqLGEdit1",  "EqRGEdit1"};
  TTrackBar* bars[9];
  TEdit* edits[9];
  // Index i must mean the same slider in kSliderNames, kEditNames and the field assignments below,
  // and EqSlider and the edits list in EqBandChange use that same order. Bands 0 to 6 go on EqPnl2
  // at x=28+29i, with i=6 giving 202 and ending at 230 of 236. The two gains go on EqPnl3 at 4 and
  // 38.
  for (int i = 0; i < 9; ++i) {
    TPanel* host = i < 7 ? EqPnl2 : EqPnl3;
    const int x = i < 7 ? 28 + i * 29 : 4 + (i - 7) * 34;
    auto* tb = LayoutMake<TTrackBar>(this, host, kSliderNames[i], x, 4, 28, 100);
    tb->SetOrientation(trVertical);
    // The range -15 to 15 gives 31 positions, which matches SetEqPositions mapping stored bytes 1
    // to 31 to b-16. With tsManual, ticks exist only through SetTick, and EqSpdBtn1Click adds them
    // at steps of 3 each time the panel opens.
    tb->SetRange(-15, 15);
    tb->SetPageSize(3);
    tb->SetThumbLength(10);
    tb->SetTickStyle(tsManual);
    tb->SetTickMarks(tmBoth);
    tb->SetPosition(0);
    bars[i] = tb;
    auto* e = LayoutMake<TEdit>(this, host, kEditNames[i], x, 104, 28, 18);
    e->SetReadOnly(true);
    e->SetTabStop(false);
    // The text matches the starting position 0 before any change handler has written to the edit.
    e->SetText("  0");
    edits[i] = e;
    // The caption row at 124 sits just below the edit, which ends at 104+18=122.
    auto* l = LayoutMake<TLabel>(this, host, "", x, 124, 28, 16);
    l->SetAlignment(taCenter);
    l->SetCaption(i < 7 ? kBands[i] : (i == 7 ? "Left" : "Right"));
  }
  TrkBr50 = bars[0];
  TrkBr140 = bars[1];
  TrkBr375 = bars[2];
  TrkBr1k = bars[3];
  TrkBr23k = bars[4];
  TrkBr53k = bars[5];
  TrkBr12k = bars[6];
  TrkBrLG = bars[7];
  TrkBrRG = bars[8];
  Eq50Edit1 = edits[0];
  Eq140Edit1 = edits[1];
  Eq375Edit1 = edits[2];
  Eq1kEdit1 = edits[3];
  Eq23kEdit1 = edits[4];
  Eq53kEdit1 = edits[5];
  Eq12kEdit1 = edits[6];
  EqLGEdit1 = edits[7];
  EqRGEdit1 = edits[8];
  // The labels at 6, 48 and 90 mark the top, middle and bottom of the sliders, which span 4 to
  // 104.
  const char* const scale[3] = {"+15", "   0", "- 15"};
  for (int k = 0; k < 3; ++k) {
    auto* l = LayoutMake<TLabel>(this, EqPnl2, "", 2, 6 + k * 42, 26, 14);
    l->SetCaption(scale[k]);
  }
  // The gain sliders' own scale stands right of them; the clip indicators go below it.
  const char* const gainScale[3] = {"+15", "0", "-15"};
  for (int k = 0; k < 3; ++k) {
    auto* l = LayoutMake<TLabel>(this, EqPnl3, "", 68, 6 + k * 42, 26, 14);
    l->SetCaption(gainScale[k]);
  }
  // Both clip indicators start black, at 74 and 90 and 12 wide, so the right one ends at 102
  // inside the 106-wide EqPnl3.
  LLvlShape4 = LayoutMake<TShape>(this, EqPnl3, "LLvlShape4", 74, 110, 12, 12);
  RLvlShape4 = LayoutMake<TShape>(this, EqPnl3, "RLvlShape4", 90, 110, 12, 12);
  LLvlShape4->SetHint("Left Channel Clipping");
  RLvlShape4->SetHint("Right Channel Clipping");
  for (TShape* s : {LLvlShape4, RLvlShape4}) {
    s->SetShowHint(true);
    s->Brush()->SetColor(clBlack);
  }
  // The lock and unlock buttons share the same bounds, and ShowLockState keeps exactly one
  // visible. Starting with Unlock hidden is the look ShowLockState gives when LockSlider is true.
  LockBitBtn1 = LayoutMake<TBitBtn>(this, EqPnl3, "LockBitBtn1", 74, 60, 28, 28);
  LockBitBtn1->SetHint("Locks Left and Right Gain Sliders");
  UnlockBitBtn1 = LayoutMake<TBitBtn>(this, EqPnl3, "UnlockBitBtn1", 74, 60, 28, 28);
  UnlockBitBtn1->SetHint("Unlocks Left and Right Gain Sliders");
  LockBitBtn1->SetShowHint(true);
  UnlockBitBtn1->SetShowHint(true);
  UnlockBitBtn1->SetVisible(false);
  // The equalizer stays hidden and disabled until EqSpdBtn1Click opens it and enlarges the window
  // to 430 high.
  EqPnl1->SetVisible(false);
  EqPnl1->SetEnabled(false);
}

void TMainForm1::BuildPlaylistArea() {
  // EqSpdBtn1Click sets this separator to 212 with the equalizer hidden and 364 with it shown,
  // matching the two window heights.
  SepPnl1 = LayoutPanel(this, this, "SepPnl1", 355, 0, 4, 212);
  SepPnl1->SetVisible(false);
  // The playlist controls start at left 362, the window width EqSpdBtn1Click uses with the
  // playlist off, so they fit only in the 640-wide window (362+260=622).
  PlayLstCntPnl1 = LayoutPanel(this, this, "PlayLstCntPnl1", 362, 0, 260, 40);
  PlayLstOpenSpdBtn1 = LayoutSpeed(this, PlayLstCntPnl1, "PlayLstOpenSpdBtn1", "Open a Playlist", 6);
  PlyLstCloseSpdBtn1 = LayoutSpeed(this, PlayLstCntPnl1, "PlyLstCloseSpdBtn1", "Close the Playlist", 38);
  PlyLstSaveSpdBtn1 = LayoutSpeed(this, PlayLstCntPnl1, "PlyLstSaveSpdBtn1", "Save the Playlist", 70);
  PlyLstAddSpdBtn1 = LayoutSpeed(this, PlayLstCntPnl1, "PlyLstAddSpdBtn1", "Add a Track", 110);
  PlyLstDelSpdBtn1 = LayoutSpeed(this, PlayLstCntPnl1, "PlyLstDelSpdBtn1", "Remove a Track", 142);
  HidePlaySpdBtn1 = LayoutSpeed(this, PlayLstCntPnl1, "HidePlaySpdBtn1", "Hide Playlist Area", 226);
  for (TSpeedButton* b : {PlayLstOpenSpdBtn1, PlyLstCloseSpdBtn1, PlyLstSaveSpdBtn1, PlyLstAddSpdBtn1,
                          PlyLstDelSpdBtn1, HidePlaySpdBtn1})
    b->SetEnabled(false);
  PlyLstSortRGrp1 = LayoutMake<TRadioGroup>(this, this, "PlyLstSortRGrp1", 362, 42, 260, 38);
  PlyLstSortRGrp1->SetCaption(" Sort By: ");
  PlyLstSortRGrp1->SetColumns(3);
  PlyLstSortRGrp1->Items()->Add("Title");
  PlyLstSortRGrp1->Items()->Add("Artist");
  PlyLstSortRGrp1->Items()->Add("Album");
  PlyLstSortRGrp1->SetItemIndex(0);
  PlyLstSrtSelCmbBx1 = LayoutMake<TComboBox>(this, this, "PlyLstSrtSelCmbBx1", 362, 82, 260, 22);
  PlyLstSrtSelCmbBx1->SetStyle(csDropDownList);
  // The height of 105 is the one EqSpdBtn1Click restores with the equalizer hidden; it becomes 255
  // with the equalizer shown. The list box is alClient, so it follows the panel through both
  // sizes.
  PlyLstPnl1 = LayoutPanel(this, this, "PlyLstPnl1", 362, 106, 260, 105);
  PlyLstItmLstBx1 = LayoutMake<TListBox>(this, PlyLstPnl1, "PlyLstItmLstBx1", 0, 0, 260, 105);
  PlyLstItmLstBx1->SetAlign(alClient);
  // The list's type is spelled out because its elements have different static types, so a bare
  // braced list could not be deduced.
  for (TWinControl* c :
       std::initializer_list<TWinControl*>{PlayLstCntPnl1, PlyLstSortRGrp1, PlyLstSrtSelCmbBx1, PlyLstPnl1}) {
    c->SetVisible(false);
    c->SetEnabled(false);
  }

  // These pictures are never shown themselves; the three thumb images share the 12 by 25 size.
  TrkImg1 = LayoutMake<TImage>(this, this, "TrkImg1", 0, 0, 340, 27);
  ThmbImg1 = LayoutMake<TImage>(this, this, "ThmbImg1", 0, 0, 12, 25);
  ThmbClkImg1 = LayoutMake<TImage>(this, this, "ThmbClkImg1", 0, 0, 12, 25);
  ThmbHLImg1 = LayoutMake<TImage>(this, this, "ThmbHLImg1", 0, 0, 12, 25);
  for (TImage* i : {TrkImg1, ThmbImg1, ThmbClkImg1, ThmbHLImg1}) i->SetVisible(false);

  // The save dialog's filter is set later by DecSpdBtn1Click; here it gets only the overwrite
  // prompt and the other options.
  OpenDlg1 = new TOpenDialog(this);
  OpenDlg1->SetDefaultExt("mp3");
  OpenDlg1->SetFilter("Mpeg Layer 3 (mp3)|*.mp3");
  SaveDlg1 = new TSaveDialog(this);
  SaveDlg1->SetOptions({ofOverwritePrompt, ofHideReadOnly, ofEnableSizing});
  // The timer starts off, ticking every 100 ms; OpenSpdBtn1Click sets the same interval again
  // after a successful open.
  Timer1 = new TTimer(this);
  Timer1->SetEnabled(false);
  Timer1->SetInterval(100);
}
