// The main window's construction: every component built in code in form order, the window
// layout at its base size (LoadSettings scales it), and the handlers wired.
#include "U_Main.h"

#include "Registry.h"
#include "SysUtils.h"

// This holds the single main window. The constructor sets it, and the destructor clears it only
// while it still points at that instance.
TMainForm* MainForm = nullptr;

namespace {

// Each call appends a menu item under Parent, so call order is menu order. A null ShortCutText
// leaves the item without a shortcut. A caption of "-" makes a separator, which callers do not
// keep.
TMenuItem* MainMakeItem(TComponent* Owner, TMenuItem* Parent, const char* Name, const char* Caption,
                        const char* ShortCutText = nullptr, int HelpCtx = 0) {
  auto* item = new TMenuItem(Owner);
  item->SetName(Name);
  item->SetCaption(Caption);
  if (ShortCutText != nullptr) item->SetShortCut(TextToShortCut(ShortCutText));
  item->SetHelpContext(HelpCtx);
  Parent->Add(item);
  return item;
}

// Every toolbar button sits at top 2 with height 25 inside the 30 pixel high tool panel. Only Left
// and Width vary, and Width is 42 unless given.
TSpeedButton* MainMakeButton(TComponent* Owner, TWinControl* Parent, const char* Name, const char* Caption,
                             const char* Hint, int Left, int Width = 42) {
  auto* b = new TSpeedButton(Owner);
  b->SetName(Name);
  b->SetParent(Parent);
  b->SetBounds(Left, 2, Width, 25);
  b->SetCaption(Caption);
  b->SetHint(Hint);
  return b;
}

// Each dot is a 14 by 14 circle whose brush colour is its fill.
TShape* MainMakeDot(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top, TColor Color) {
  auto* s = new TShape(Owner);
  s->SetName(Name);
  s->SetParent(Parent);
  s->SetShape(stCircle);
  s->SetBounds(Left, Top, 14, 14);
  s->Brush()->SetColor(Color);
  return s;
}

}  // namespace

TMainForm::TMainForm(TComponent* AOwner) : TForm(AOwner) {
  // MainForm is set before anything else, so code that reaches this form through the global while
  // the rest is being built already finds it.
  MainForm = this;
  SetName("MainForm");
  SetHelpContext(99);
  SetBorderStyle(bsSingle);
  SetBorderIcons({biSystemMenu, biMinimize});
  SetBounds(175, 108, 540, 390);
  // All the Build steps must come before WireHandlers and the hint loop, which dereference the
  // fields these steps fill.
  BuildMenus();
  BuildToolBar();
  BuildViews();
  BuildAudioPanels();
  BuildStatusBar();

  WavTimer1 = new TTimer(this);
  WavTimer1->SetName("WavTimer1");
  WavTimer1->SetEnabled(false);
  // The timer is created disabled with a 100 ms period. It ticks only after other code enables it,
  // and WireHandlers gives it WavTimer1Timer.
  WavTimer1->SetInterval(100);

  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->SetName("OpenDialog1");
  // DefaultExt adds .wav to file names typed without an extension.
  OpenDialog1->SetDefaultExt("wav");
  OpenDialog1->SetFilter("Wave Sound (*.wav)|*.wav");

  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->SetName("SaveDialog1");
  SaveDialog1->SetDefaultExt("wav");
  // The name *.wav opens the dialog filtered to wave files. ofOverwritePrompt asks before an
  // existing file is replaced.
  SaveDialog1->SetFileName("*.wav");
  SaveDialog1->SetFilter("Wave Sound (*.wav)|*.wav");
  SaveDialog1->SetOptions({ofOverwritePrompt, ofHideReadOnly, ofEnableSizing});

  // Every control shows its hint (the application switch decides whether hints show).
  for (int i = 0; i < ComponentCount(); ++i) {
    // The dynamic_cast skips the non-visual components (menu items, timer and file dialogs), which
    // have no ShowHint. Controls created after this loop are not reached.
    if (auto* c = dynamic_cast<TControl*>(Components(i))) c->SetShowHint(true);
  }
  WireHandlers();
  // DoCreate runs after WireHandlers, so the OnCreate handler assigned there is in place when it
  // fires.
  DoCreate();
}

TMainForm::~TMainForm() {
  DoDestroy();
  // The global is cleared only when it still names this form, so a global already pointing at
  // another instance is left alone.
  if (MainForm == this) MainForm = nullptr;
}

// Two messages are diverted: wave output's finished-buffer message goes to WavOutBuffDone, and
// wave input's filled-buffer message goes to RecBuffDone. Neither is passed on to the base class;
// every other message takes the normal path.
void TMainForm::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case MM_WOM_DONE:
      WavOutBuffDone(Message);
      break;
    case MM_WIM_DATA:
      RecBuffDone(Message);
      break;
    default:
      TForm::WndProc(Message);
  }
}

// Builds the menu tree in display order. The leaf items get their OnClick in WireHandlers, while
// the submenu headers (File1, Equalizers1, Filters1, MixSz1, ShowTimeorSamples1 and the like) get
// none.
void TMainForm::BuildMenus() {
  MainMenu1 = new TMainMenu(this);
  MainMenu1->SetName("MainMenu1");
  // root is the menu bar itself; the top-level items hang off it, and the rest hang off those.
  TMenuItem* root = MainMenu1->Items();
  SetMenu(MainMenu1);

  File1 = MainMakeItem(this, root, "File1", "&File", nullptr, 9);
  New1 = MainMakeItem(this, File1, "New1", "&New", "Ctrl+N", 10);
  Open1 = MainMakeItem(this, File1, "Open1", "&Open...", "Ctrl+O", 11);
  Close1 = MainMakeItem(this, File1, "Close1", "&Close", "Ctrl+W", 12);
  Save1 = MainMakeItem(this, File1, "Save1", "&Save", "Ctrl+S", 13);
  SaveAs1 = MainMakeItem(this, File1, "SaveAs1", "Save &As...", nullptr, 14);
  SavSelAS = MainMakeItem(this, File1, "SavSelAS", "Save Selected As", nullptr, 50);
  MainMakeItem(this, File1, "N1", "-");
  Cnvrt1 = MainMakeItem(this, File1, "Cnvrt1", "Format Conversion...", nullptr, 5);
  Rip1 = MainMakeItem(this, File1, "Rip1", "Rip CD to WAV", "Ctrl+R", 52);
  Rip1->SetHint("CDRom Digital Audio Extraction to WAV file");
  Encode1 = MainMakeItem(this, File1, "Encode1", "Encode to MP3...", nullptr, 53);
  Decode1 = MainMakeItem(this, File1, "Decode1", "Decode MP3....", nullptr, 76);
  MainMakeItem(this, File1, "N2", "-");
  Exit1 = MainMakeItem(this, File1, "Exit1", "E&xit", "F4", 15);

  Edit1 = MainMakeItem(this, root, "Edit1", "&Edit", nullptr, 24);
  Undo1 = MainMakeItem(this, Edit1, "Undo1", "&Undo", "Ctrl+Z", 60);
  MainMakeItem(this, Edit1, "N3", "-");
  Cut1 = MainMakeItem(this, Edit1, "Cut1", "Cu&t", "Ctrl+X", 25);
  Copy1 = MainMakeItem(this, Edit1, "Copy1", "&Copy", "Ctrl+C", 26);
  Paste1 = MainMakeItem(this, Edit1, "Paste1", "&Paste", "Ctrl+V", 27);
  Delete1 = MainMakeItem(this, Edit1, "Delete1", "&Delete", "Ctrl+Del", 28);
  ClearClipboard1 = MainMakeItem(this, Edit1, "ClearClipboard1", "C&lear Clipboard", "Shift+Del", 29);
  MainMakeItem(this, Edit1, "N4", "-");
  SelectAll1 = MainMakeItem(this, Edit1, "SelectAll1", "&Select All", "Ctrl+A", 30);

  Effects1 = MainMakeItem(this, root, "Effects1", "Effe&cts", nullptr, 31);
  ModifySample1 = MainMakeItem(this, Effects1, "ModifySample1", "&Modify Sample Data...", "Ctrl+Alt+M", 32);
  InsertSampleData1 =
      MainMakeItem(this, Effects1, "InsertSampleData1", "&Insert Sample Data...", "Ctrl+Alt+I", 33);
  TrunCDRSect1 =
      MainMakeItem(this, Effects1, "TrunCDRSect1", "&Truncate to CDR Sector Bounds", "Ctrl+Alt+T", 34);
  MainMakeItem(this, Effects1, "N5", "-");
  SplitTheFile1 = MainMakeItem(this, Effects1, "SplitTheFile1", "Split File...", nullptr, 62);
  MergeFiles1 = MainMakeItem(this, Effects1, "MergeFiles1", "Merge Files...", nullptr, 63);
  MixFiles1 = MainMakeItem(this, Effects1, "MixFiles1", "Mix Files...", nullptr, 70);
  SplitTracks1 = MainMakeItem(this, Effects1, "SplitTracks1", "Auto Split Tracks...", nullptr, 74);
  MainMakeItem(this, Effects1, "N6", "-");
  ForcToSilence1 = MainMakeItem(this, Effects1, "ForcToSilence1", "F&orc To Silence ...", "Ctrl+Alt+Q", 35);
  FadeInOut1 = MainMakeItem(this, Effects1, "FadeInOut1", "&Fade In / Out ...", "Ctrl+Alt+F", 36);
  CrossFade1 = MainMakeItem(this, Effects1, "CrossFade1", "Cross Fade...", nullptr, 37);
  SwapChannels1 = MainMakeItem(this, Effects1, "SwapChannels1", "Swap Channels", nullptr, 38);
  MainMakeItem(this, Effects1, "N7", "-");
  Chorus1 = MainMakeItem(this, Effects1, "Chorus1", "Add &Chorus/Flange...", "Ctrl+Alt+C", 64);
  Echo1 = MainMakeItem(this, Effects1, "Echo1", "Add &Echo...", "Ctrl+Alt+E", 65);
  Reverb1 = MainMakeItem(this, Effects1, "Reverb1", "Add &Reverb...", "Ctrl+Alt+R", 66);
  GetVol1 = MainMakeItem(this, Effects1, "GetVol1", "Get &Volume", "Ctrl+Alt+V", 39);
  SetVol1 = MainMakeItem(this, Effects1, "SetVol1", "Set Vo&lume...", "Ctrl+Alt+L", 40);
  Equalizers1 = MainMakeItem(this, Effects1, "Equalizers1", "Equalizers", nullptr, 43);
  EQ3 = MainMakeItem(this, Equalizers1, "EQ3", "&3 Band EQ...", "Ctrl+F3", 43);
  EQ7 = MainMakeItem(this, Equalizers1, "EQ7", "&7 Band EQ...", "Ctrl+F7", 43);
  EQ15 = MainMakeItem(this, Equalizers1, "EQ15", "&15 Band EQ...", "Ctrl+F5", 43);
  Stereolize1 = MainMakeItem(this, Effects1, "Stereolize1", "Stereolize...", nullptr, 45);
  GetFreq1 = MainMakeItem(this, Effects1, "GetFreq1", "Get Fre&quency Magnitude...", nullptr, 67);
  ShowSpec1 = MainMakeItem(this, Effects1, "ShowSpec1", "&Spectrum Analyzer...", "Ctrl+Alt+S", 68);
  MainMakeItem(this, Effects1, "N8", "-");
  SepEXTChns1 = MainMakeItem(this, Effects1, "SepEXTChns1", "Separate EXT File Channels", nullptr, 81);
  CmbEXTChns1 =
      MainMakeItem(this, Effects1, "CmbEXTChns1", "Combine Channels to Multi-Channel EXT File", nullptr, 82);
  SynthEXT1 = MainMakeItem(this, Effects1, "SynthEXT1", "Synthesize Multi-Channel EXT File", nullptr, 83);
  MainMakeItem(this, Effects1, "N9", "-");
  Filters1 = MainMakeItem(this, Effects1, "Filters1", "Filters...", nullptr, 41);
  AutoPopFilter1 = MainMakeItem(this, Filters1, "AutoPopFilter1", "&Auto Pop Filter...", "Ctrl+Alt+P", 54);
  ManPopFilter = MainMakeItem(this, Filters1, "ManPopFilter", "&Man Pop Filter...", nullptr, 55);
  HissFltr1 = MainMakeItem(this, Filters1, "HissFltr1", "Hiss Filter...", "Ctrl+Alt+H", 71);

  View1 = MainMakeItem(this, root, "View1", "&View", nullptr, 20);
  FileInfo1 = MainMakeItem(this, View1, "FileInfo1", "&File Info...", nullptr, 21);
  SystemInfo1 = MainMakeItem(this, View1, "SystemInfo1", "&System Info...", nullptr, 22);
  CursorFrame1 = MainMakeItem(this, View1, "CursorFrame1", "&Cursor Frame", nullptr, 23);
  WholeFile1 = MainMakeItem(this, View1, "WholeFile1", "&Whole File", "Ctrl+Alt+W", 61);

  Options1 = MainMakeItem(this, root, "Options1", "&Options", nullptr, 4);
  OnTopItem1 = MainMakeItem(this, Options1, "OnTopItem1", "&Always On Top", nullptr, 6);
  SavLast1 = MainMakeItem(this, Options1, "SavLast1", "&Save Last Open", nullptr, 7);
  AutoTrunc = MainMakeItem(this, Options1, "AutoTrunc", "Auto Truncate on Save ", nullptr, 56);
  UseXP = MainMakeItem(this, Options1, "UseXP", "Use XP Style", nullptr, 77);
  // Use XP Style starts checked; the other option items start unchecked here.
  UseXP->SetChecked(true);
  ShowHintMnu = MainMakeItem(this, Options1, "ShowHintMnu", "Show Hints", nullptr, 58);
  RstWarn = MainMakeItem(this, Options1, "RstWarn", "Reset Warnings");
  MainMakeItem(this, Options1, "N10", "-");
  DfltDirs = MainMakeItem(this, Options1, "DfltDirs", "Default Directories...", nullptr, 78);
  AuxPrograms1 = MainMakeItem(this, Options1, "AuxPrograms1", "&Aux Programs...", nullptr, 8);
  MixSz1 = MainMakeItem(this, Options1, "MixSz1", "Mixer Size...", nullptr, 69);
  N640x4801 = MainMakeItem(this, MixSz1, "N640x4801", "640 x 480", nullptr, 69);
  N800x6001 = MainMakeItem(this, MixSz1, "N800x6001", "800 x 600", nullptr, 69);
  N1024x7681 = MainMakeItem(this, MixSz1, "N1024x7681", "1024 x 768", nullptr, 69);
  NDesktop = MainMakeItem(this, MixSz1, "NDesktop", "Desktop", nullptr, 69);
  // RadioItem with a shared GroupIndex makes the four mixer sizes exclusive, so checking one
  // unchecks the rest of group 1. The 640 x 480 entry is the initial choice.
  for (TMenuItem* m : {N640x4801, N800x6001, N1024x7681, NDesktop}) {
    m->SetRadioItem(true);
    m->SetGroupIndex(1);
  }
  N640x4801->SetChecked(true);
  MxrOverUseMem = MainMakeItem(this, Options1, "MxrOverUseMem", "Mixer Force File Mode", nullptr, 79);
  MainMakeItem(this, Options1, "N11", "-");
  AudioDevice = MainMakeItem(this, Options1, "AudioDevice", "Audio Playback...", nullptr, 80);
  ShowTimeorSamples1 = MainMakeItem(this, Options1, "ShowTimeorSamples1", "Show Time or Samples", nullptr, 72);
  ShowasTime1 = MainMakeItem(this, ShowTimeorSamples1, "ShowasTime1", "Show as Time", nullptr, 72);
  ShowasSamples1 = MainMakeItem(this, ShowTimeorSamples1, "ShowasSamples1", "Show as Samples", nullptr, 72);
  // Group 2 makes time and samples exclusive. Neither is checked here, so both show unchecked
  // until a handler or the settings check one.
  for (TMenuItem* m : {ShowasTime1, ShowasSamples1}) {
    m->SetRadioItem(true);
    m->SetGroupIndex(2);
  }
  UseRecInd1 = MainMakeItem(this, Options1, "UseRecInd1", "Use Record Indicators", nullptr, 75);
  ResetAudioDevice1 = MainMakeItem(this, Options1, "ResetAudioDevice1", "Reset Audio Device", nullptr, 59);

  Help1 = MainMakeItem(this, root, "Help1", "&Help", nullptr, 1);
  // The F1 in the caption is text only; no shortcut is passed.
  KelvaroHelp1 = MainMakeItem(this, Help1, "KelvaroHelp1", "&Kelvara2 Help     F1", nullptr, 2);
  About1 = MainMakeItem(this, Help1, "About1", "&About Kelvara2", nullptr, 3);
}

void TMainForm::BuildToolBar() {
  ToolPnl1 = new TPanel(this);
  ToolPnl1->SetName("ToolPnl1");
  ToolPnl1->SetParent(this);
  ToolPnl1->SetBounds(0, 0, 529, 30);
  ToolPnl1->SetBevelOuter(bvNone);
  NewButton1 = MainMakeButton(this, ToolPnl1, "NewButton1", "New", "Create New File", 2);
  OpenButton1 = MainMakeButton(this, ToolPnl1, "OpenButton1", "Open", "Open Existing File", 46);
  CloseButton1 = MainMakeButton(this, ToolPnl1, "CloseButton1", "Close", "Close the Open File", 46);
  SaveButton1 = MainMakeButton(this, ToolPnl1, "SaveButton1", "Save", "Save File", 90);
  // Save As is 52 wide starting at 134, so it ends at 186, 4 pixels before the Cursor button at
  // 190.
  SaveAsButton1 = MainMakeButton(this, ToolPnl1, "SaveAsButton1", "Save As", "Save File As:", 134, 52);
  FindCurBtn1 = MainMakeButton(this, ToolPnl1, "FindCurBtn1", "Cursor", "Find the Cursor", 190, 48);
  PlaySpeedButton1 = MainMakeButton(this, ToolPnl1, "PlaySpeedButton1", "Play", "Play", 244, 38);
  // GroupIndex 1 lets Play stay down once pressed, and AllowAllUp lets it pop back up. The other
  // buttons are in group 0 and spring back after each click.
  PlaySpeedButton1->SetGroupIndex(1);
  PlaySpeedButton1->SetAllowAllUp(true);
  PauseSpeedButton1 = MainMakeButton(this, ToolPnl1, "PauseSpeedButton1", "Pause", "Pause", 283, 44);
  StopSpeedButton1 = MainMakeButton(this, ToolPnl1, "StopSpeedButton1", "Stop", "Stop", 328, 38);
  RecSpeedButton1 = MainMakeButton(this, ToolPnl1, "RecSpeedButton1", "Rec", "Record New", 367, 36);
  CDButton1 = MainMakeButton(this, ToolPnl1, "CDButton1", "CD", "CD Player", 410, 36);
  MixButton1 = MainMakeButton(this, ToolPnl1, "MixButton1", "Mixer", "Volume/Mixer Control", 447, 48);
}

// Vertical layout at base size: tool panel 0 to 30, composite panel 32 to 73, labels at 76, edits
// 92 to 113, edit panel 124 to 299, scroll bar 302 to 319.
void TMainForm::BuildViews() {
  FullWavPanel1 = new TPanel(this);
  FullWavPanel1->SetName("FullWavPanel1");
  FullWavPanel1->SetParent(this);
  FullWavPanel1->SetBounds(0, 32, 529, 41);
  FullWavPanel1->SetBevelOuter(bvLowered);
  FullWavPanel1->SetHint("Composite Window");
  FullWavePaintBox1 = new TPaintBox(this);
  FullWavePaintBox1->SetName("FullWavePaintBox1");
  FullWavePaintBox1->SetParent(FullWavPanel1);
  // alClient makes the paint box follow the panel's size; FullWavPanel1Resize is wired to the
  // panel's own resize event.
  FullWavePaintBox1->SetAlign(alClient);
  FullWavePaintBox1->SetColor(clBlack);
  FullWavePaintBox1->SetHint("Composite Window");

  auto label = [this](const char* name, const char* caption, int left) {
    auto* l = new TLabel(this);
    l->SetName(name);
    l->SetParent(this);
    l->SetBounds(left, 76, 90, 14);
    l->SetCaption(caption);
    return l;
  };
  auto edit = [this](const char* name, const char* text, int left, int width, int maxLen, int help) {
    auto* e = new TEdit(this);
    e->SetName(name);
    e->SetParent(this);
    e->SetBounds(left, 92, width, 21);
    // MaxLength caps the typed characters: 10 for position and size, 5 for zoom.
    e->SetMaxLength(maxLen);
    e->SetText(text);
    e->SetHelpContext(help);
    return e;
  };
  // The up-down controls are not associated with any edit; their OnClick handlers, wired later,
  // move the values. Each runs from lo to 32766 and starts at 16000.
  auto updown = [this](const char* name, int left, int lo) {
    auto* u = new TUpDown(this);
    u->SetName(name);
    u->SetParent(this);
    u->SetBounds(left, 92, 16, 21);
    u->SetMin(lo);
    u->SetMax(32766);
    u->SetPosition(16000);
    return u;
  };
  PosLabel1 = label("PosLabel1", "CURSOR POS", 4);
  PosEdit1 = edit("PosEdit1", "1", 4, 80, 10, 17);
  // Left 84 equals the edit's Left 4 plus its width 80, so the up-down sits flush against the
  // edit's right side. The values 186 (106 + 80) and 258 (208 + 50) do the same for size and zoom.
  CursorUpDown1 = updown("CursorUpDown1", 84, 1);
  SizeLabel1 = label("SizeLabel1", "SELECTED SIZE", 106);
  SizeEdit2 = edit("SizeEdit2", "0", 106, 80, 10, 18);
  SizeUpDown1 = updown("SizeUpDown1", 186, 0);
  ZoomLabel1 = label("ZoomLabel1", "ZOOM", 208);
  ZoomEdit1 = edit("ZoomEdit1", "1", 208, 50, 5, 19);
  ZoomUpDown1 = updown("ZoomUpDown1", 258, 1);

  LeftStaticText1 = new TStaticText(this);
  LeftStaticText1->SetName("LeftStaticText1");
  LeftStaticText1->SetParent(this);
  // Left 392 lies to the right of the playback panel, which ends at 282 + 104 = 386.
  LeftStaticText1->SetBounds(392, 78, 136, 17);
  LeftStaticText1->SetAutoSize(false);
  LeftStaticText1->SetCaption("Left Value = ");
  LeftStaticText1->SetHint("Left Channel Sample Value");
  LeftStaticText1->SetHelpContext(84);
  RightStaticText1 = new TStaticText(this);
  RightStaticText1->SetName("RightStaticText1");
  RightStaticText1->SetParent(this);
  RightStaticText1->SetBounds(392, 100, 136, 17);
  RightStaticText1->SetAutoSize(false);
  RightStaticText1->SetCaption("Right Value = ");
  RightStaticText1->SetHint("Right Channel Sample Value");
  RightStaticText1->SetHelpContext(84);

  EditPanel1 = new TPanel(this);
  EditPanel1->SetName("EditPanel1");
  EditPanel1->SetParent(this);
  EditPanel1->SetBounds(0, 124, 529, 175);
  EditPanel1->SetBevelOuter(bvLowered);
  EditPanel1->SetHelpContext(16);
  // TabStop lets the edit panel take keyboard focus.
  EditPanel1->SetTabStop(true);
  EditPaintBox1 = new TPaintBox(this);
  EditPaintBox1->SetName("EditPaintBox1");
  EditPaintBox1->SetParent(EditPanel1);
  EditPaintBox1->SetAlign(alClient);
  EditPaintBox1->SetHint("Edit Window");
  EditPaintBox1->SetHelpContext(16);

  ScrollBar1 = new TScrollBar(this);
  ScrollBar1->SetName("ScrollBar1");
  ScrollBar1->SetParent(this);
  ScrollBar1->SetBounds(0, 302, 529, 17);
  ScrollBar1->SetHint("Edit Window Frame Scroll Bar");
}

// Builds the playback state panel beside the edits and the recording level panel over the edit
// view's area.
void TMainForm::BuildAudioPanels() {
  WavPnl1 = new TPanel(this);
  WavPnl1->SetName("WavPnl1");
  WavPnl1->SetParent(this);
  WavPnl1->SetBounds(282, 76, 104, 44);
  WavPnl1->SetBevelOuter(bvLowered);
  WavPnl1->SetHelpContext(72);
  Shape1 = new TShape(this);
  Shape1->SetName("Shape1");
  Shape1->SetParent(WavPnl1);
  // The black shape fills the panel inside its 1 pixel border (102 by 42 within 104 by 44), giving
  // both texts a black background.
  Shape1->SetBounds(1, 1, 102, 42);
  Shape1->Brush()->SetColor(clBlack);
  WavModeTxt1 = new TStaticText(this);
  WavModeTxt1->SetName("WavModeTxt1");
  WavModeTxt1->SetParent(WavPnl1);
  WavModeTxt1->SetBounds(6, 4, 92, 17);
  WavModeTxt1->SetAlignment(taCenter);
  WavModeTxt1->SetAutoSize(false);
  WavModeTxt1->SetColor(clBlack);
  // The mode text is silver on black and starts as "CLOSED"; the time text below it uses the same
  // colours.
  WavModeTxt1->Font()->SetColor(clSilver);
  WavModeTxt1->SetCaption("CLOSED");
  WavModeTxt1->SetHelpContext(72);
  WavTimeTxt1 = new TStaticText(this);
  WavTimeTxt1->SetName("WavTimeTxt1");
  WavTimeTxt1->SetParent(WavPnl1);
  WavTimeTxt1->SetBounds(6, 22, 92, 17);
  WavTimeTxt1->SetAlignment(taCenter);
  WavTimeTxt1->SetAutoSize(false);
  WavTimeTxt1->SetColor(clBlack);
  WavTimeTxt1->Font()->SetColor(clSilver);
  WavTimeTxt1->SetCaption("   00:00.0");
  WavTimeTxt1->SetHelpContext(72);

  // The level indicators take the edit view's place while recording.
  ClipPnl1 = new TPanel(this);
  ClipPnl1->SetName("ClipPnl1");
  ClipPnl1->SetParent(this);
  // Same bounds as EditPanel1 (0, 124, 529, 175), so it covers exactly that area.
  ClipPnl1->SetBounds(0, 124, 529, 175);
  ClipPnl1->SetBevelOuter(bvLowered);
  ClipPnl1->SetHint("Recording Levels - Avoid Actual Clipping");
  ClipPnl1->SetHelpContext(75);
  auto label = [this](const char* name, const char* caption, int left, int top) {
    auto* l = new TLabel(this);
    l->SetName(name);
    l->SetParent(ClipPnl1);
    l->SetBounds(left, top, 110, 14);
    l->SetCaption(caption);
    return l;
  };
  RecLvlLbl1 = label("RecLvlLbl1", "Recording Level", 140, 30);
  ActClipLbl1 = label("ActClipLbl1", "Actual Clipping", 300, 30);
  LChanLbl1 = label("LChanLbl1", "Left Channel", 20, 70);
  RChanLbl1 = label("RChanLbl1", "Right Channel", 20, 110);
  // Each row has three green dots at 140, 170 and 200 under the Recording Level label at 140, and
  // one maroon dot at 320 under the Actual Clipping label at 300. The rows at 70 and 110 line up
  // with the channel labels.
  LClipDot1 = MainMakeDot(this, ClipPnl1, "LClipDot1", 140, 70, clGreen);
  LClipDot2 = MainMakeDot(this, ClipPnl1, "LClipDot2", 170, 70, clGreen);
  LClipDot3 = MainMakeDot(this, ClipPnl1, "LClipDot3", 200, 70, clGreen);
  LClipDot4 = MainMakeDot(this, ClipPnl1, "LClipDot4", 320, 70, clMaroon);
  RClipDot1 = MainMakeDot(this, ClipPnl1, "RClipDot1", 140, 110, clGreen);
  RClipDot2 = MainMakeDot(this, ClipPnl1, "RClipDot2", 170, 110, clGreen);
  RClipDot3 = MainMakeDot(this, ClipPnl1, "RClipDot3", 200, 110, clGreen);
  RClipDot4 = MainMakeDot(this, ClipPnl1, "RClipDot4", 320, 110, clMaroon);
}

// Builds the status bar with nine panels taken from the table below.
void TMainForm::BuildStatusBar() {
  StatusBar1 = new TStatusBar(this);
  StatusBar1->SetName("StatusBar1");
  StatusBar1->SetParent(this);
  struct PanelDef {
    int Width;
    TAlignment Align;
    const char* Text;
  };
  static const PanelDef kPanels[9] = {
      {55, taCenter, ""},  {95, taCenter, "0 smpl"}, {97, taCenter, "0 bytes"},
      {1, taLeftJustify, ""}, {46, taCenter, ""},      {60, taCenter, "0 hz"},
      {42, taCenter, "0 Bit"}, {45, taCenter, ""},     {50, taLeftJustify, " Dur: 00:00.00"}};
  // Panels are appended in table order, so panel i is entry i: sample count at 1, bytes at 2, rate
  // at 5, bits at 6 and duration last.
  for (const PanelDef& d : kPanels) {
    TStatusPanel* p = StatusBar1->Panels()->Add();
    p->SetWidth(d.Width);
    p->SetAlignment(d.Align);
    p->SetText(d.Text);
  }
}

void TMainForm::WireHandlers() {
  // The form events are assigned first. The Build steps have already created every control the
  // later lines use.
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
  OnResize = [this](TObject* s) { FormResize(s); };

  using Handler = void (TMainForm::*)(TObject*);
  // Both helpers wrap a member function pointer in a lambda that captures this and h. Two helpers
  // are needed because menu items and controls expose separate OnClick properties.
  auto on = [this](TMenuItem* item, Handler h) { item->OnClick = [this, h](TObject* s) { (this->*h)(s); }; };
  auto onCtl = [this](TControl* c, Handler h) { c->OnClick = [this, h](TObject* s) { (this->*h)(s); }; };

  on(New1, &TMainForm::New1Click);
  on(Open1, &TMainForm::Open1Click);
  on(Close1, &TMainForm::Close1Click);
  on(Save1, &TMainForm::Save1Click);
  on(SaveAs1, &TMainForm::SaveAs1Click);
  on(SavSelAS, &TMainForm::SavSelASClick);
  on(Cnvrt1, &TMainForm::Cnvrt1Click);
  on(Rip1, &TMainForm::Rip1Click);
  on(Encode1, &TMainForm::Encode1Click);
  on(Decode1, &TMainForm::Decode1Click);
  on(Exit1, &TMainForm::Exit1Click);
  on(Undo1, &TMainForm::Undo1Click);
  on(Cut1, &TMainForm::Cut1Click);
  on(Copy1, &TMainForm::Copy1Click);
  on(Paste1, &TMainForm::Paste1Click);
  on(Delete1, &TMainForm::Delete1Click);
  on(ClearClipboard1, &TMainForm::ClearClipboard1Click);
  on(SelectAll1, &TMainForm::SelectAll1Click);
  on(ModifySample1, &TMainForm::ModifySample1Click);
  on(InsertSampleData1, &TMainForm::InsertSampleData1Click);
  on(TrunCDRSect1, &TMainForm::TrunCDRSect1Click);
  on(SplitTheFile1, &TMainForm::SplitTheFile1Click);
  on(MergeFiles1, &TMainForm::MergeFiles1Click);
  on(MixFiles1, &TMainForm::MixFiles1Click);
  on(SplitTracks1, &TMainForm::SplitTracks1Click);
  on(ForcToSilence1, &TMainForm::ForcToSilence1Click);
  on(FadeInOut1, &TMainForm::FadeInOut1Click);
  on(CrossFade1, &TMainForm::CrossFade1Click);
  on(SwapChannels1, &TMainForm::SwapChannels1Click);
  on(Chorus1, &TMainForm::Chorus1Click);
  on(Echo1, &TMainForm::Echo1Click);
  on(Reverb1, &TMainForm::Reverb1Click);
  on(GetVol1, &TMainForm::GetVol1Click);
  on(SetVol1, &TMainForm::SetVol1Click);
  on(EQ3, &TMainForm::EQ3Click);
  on(EQ7, &TMainForm::EQ7Click);
  on(EQ15, &TMainForm::EQ15Click);
  on(Stereolize1, &TMainForm::Stereolize1Click);
  on(GetFreq1, &TMainForm::GetFreq1Click);
  on(ShowSpec1, &TMainForm::ShowSpec1Click);
  on(SepEXTChns1, &TMainForm::SepEXTChns1Click);
  on(CmbEXTChns1, &TMainForm::CmbEXTChns1Click);
  on(SynthEXT1, &TMainForm::SynthEXT1Click);
  on(AutoPopFilter1, &TMainForm::AutoPopFilter1Click);
  on(ManPopFilter, &TMainForm::ManPopFilterClick);
  on(HissFltr1, &TMainForm::HissFltr1Click);
  on(FileInfo1, &TMainForm::FileInfo1Click);
  on(SystemInfo1, &TMainForm::SystemInfo1Click);
  on(CursorFrame1, &TMainForm::CursorFrame1Click);
  on(WholeFile1, &TMainForm::WholeFile1Click);
  on(OnTopItem1, &TMainForm::OnTopItem1Click);
  on(SavLast1, &TMainForm::SavLast1Click);
  on(AutoTrunc, &TMainForm::AutoTruncClick);
  on(UseXP, &TMainForm::UseXPClick);
  on(ShowHintMnu, &TMainForm::ShowHintMnuClick);
  on(RstWarn, &TMainForm::RstWarnClick);
  on(DfltDirs, &TMainForm::DfltDirsClick);
  on(AuxPrograms1, &TMainForm::AuxPrograms1Click);
  on(N640x4801, &TMainForm::N640x4801Click);
  on(N800x6001, &TMainForm::N800x6001Click);
  on(N1024x7681, &TMainForm::N1024x7681Click);
  on(NDesktop, &TMainForm::NDesktopClick);
  on(MxrOverUseMem, &TMainForm::MxrOverUseMemClick);
  on(AudioDevice, &TMainForm::AudioDeviceClick);
  on(ShowasTime1, &TMainForm::ShowasTime1Click);
  on(ShowasSamples1, &TMainForm::ShowasSamples1Click);
  on(UseRecInd1, &TMainForm::UseRecInd1Click);
  on(ResetAudioDevice1, &TMainForm::ResetAudioDevice1Click);
  on(KelvaroHelp1, &TMainForm::KelvaroHelp1Click);
  on(About1, &TMainForm::About1Click);

  onCtl(NewButton1, &TMainForm::NewButton1Click);
  onCtl(OpenButton1, &TMainForm::OpenButton1Click);
  onCtl(CloseButton1, &TMainForm::CloseButton1Click);
  onCtl(SaveButton1, &TMainForm::SaveButton1Click);
  onCtl(SaveAsButton1, &TMainForm::SaveAsButton1Click);
  // The Cursor button reuses the Cursor Frame menu handler, so both do the same thing.
  onCtl(FindCurBtn1, &TMainForm::CursorFrame1Click);
  onCtl(PlaySpeedButton1, &TMainForm::PlaySpeedButton1Click);
  onCtl(PauseSpeedButton1, &TMainForm::PauseSpeedButton1Click);
  onCtl(StopSpeedButton1, &TMainForm::StopSpeedButton1Click);
  onCtl(RecSpeedButton1, &TMainForm::RecSpeedButton1Click);
  onCtl(CDButton1, &TMainForm::CDButton1Click);
  onCtl(MixButton1, &TMainForm::MixButton1Click);
  onCtl(LeftStaticText1, &TMainForm::LeftStaticText1Click);
  onCtl(RightStaticText1, &TMainForm::RightStaticText1Click);
  onCtl(WavTimeTxt1, &TMainForm::WavTimeTxt1Click);

  EditPaintBox1->OnPaint = [this](TObject* s) { EditPaintBox1Paint(s); };
  // Mouse events are forwarded with the button, shift state and paint-box coordinates unchanged.
  EditPaintBox1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    EditPaintBox1MouseDown(s, b, sh, x, y);
  };
  EditPaintBox1->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
    EditPaintBox1MouseMove(s, sh, x, y);
  };
  EditPaintBox1->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    EditPaintBox1MouseUp(s, b, sh, x, y);
  };
  FullWavePaintBox1->OnPaint = [this](TObject* s) { FullWavePaintBox1Paint(s); };
  FullWavePaintBox1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    FullWavePaintBox1MouseDown(s, b, sh, x, y);
  };
  FullWavePaintBox1->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
    FullWavePaintBox1MouseMove(s, sh, x, y);
  };
  FullWavePaintBox1->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    FullWavePaintBox1MouseUp(s, b, sh, x, y);
  };
  FullWavPanel1->OnResize = [this](TObject* s) { FullWavPanel1Resize(s); };
  ScrollBar1->OnChange = [this](TObject* s) { ScrollBar1Change(s); };
  // The key is passed by reference, so the handler can change or drop it. The Exit handlers fire
  // when focus leaves each edit.
  ZoomEdit1->OnKeyPress = [this](TObject* s, char& k) { ZoomEdit1KeyPress(s, k); };
  ZoomEdit1->OnExit = [this](TObject* s) { ZoomEdit1Exit(s); };
  PosEdit1->OnKeyPress = [this](TObject* s, char& k) { PosEdit1KeyPress(s, k); };
  PosEdit1->OnExit = [this](TObject* s) { PosEdit1Exit(s); };
  SizeEdit2->OnKeyPress = [this](TObject* s, char& k) { SizeEdit2KeyPress(s, k); };
  SizeEdit2->OnExit = [this](TObject* s) { SizeEdit2Exit(s); };
  // Up-down clicks also carry which arrow was pressed.
  ZoomUpDown1->OnClick = [this](TObject* s, TUDBtnType b) { ZoomUpDown1Click(s, b); };
  CursorUpDown1->OnClick = [this](TObject* s, TUDBtnType b) { CursorUpDown1Click(s, b); };
  SizeUpDown1->OnClick = [this](TObject* s, TUDBtnType b) { SizeUpDown1Click(s, b); };
  WavTimer1->OnTimer = [this](TObject* s) { WavTimer1Timer(s); };
}
