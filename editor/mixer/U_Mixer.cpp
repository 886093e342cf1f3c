// The mixer window: components and layout, activation, the header reader, the abort screen
// and closing.
#include "U_Mixer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "MxrHeader.h"
#include "Streams.h"
#include "SysUtils.h"
#include "U_FileProg.h"
#include "WinKernel.h"

// Builds the mixer window in code and runs its life cycle. The constructor creates eight lane
// panels, the output panel, the channel buttons and the menus, and sizes them by the chosen
// resolution. The first activation sets up the output file, reads its header and draws its image.
// GetMxrHdrInfo reads the first bytes of the output stream or of a lane's file and stores the
// parsed format in MxrOutInfo or MxrChanInfo. A failure ends in a message or, for the output, the
// abort screen, which shrinks the window to one text and an OK. MxrMemMode chooses memory or file
// streams. Closing frees the streams, the images and the work folder.
bool MxrMemMode = true;

namespace {

// Colours of lanes 1 to 8, in order.
const TColor kMxLaneColour[8] = {clBlue, clLime, clFuchsia, clAqua, clRed, clYellow, clWhite, clSilver};

TMenuItem* MxItem(TComponent* Owner, TMenu* Menu, const char* Name, const char* Caption,
                  std::function<void(TObject*)> OnClick) {
  auto* i = new TMenuItem(Owner);
  i->SetName(Name);
  i->SetCaption(Caption);
  i->OnClick = std::move(OnClick);
  Menu->Items()->Add(i);
  return i;
}

TStaticText* MxText(TForm* F, const char* Name, const char* Caption) {
  auto* t = new TStaticText(F);
  t->SetName(Name);
  t->SetParent(F);
  t->SetCaption(Caption);
  t->SetAutoSize(true);
  return t;
}

TButton* MxButton(TForm* F, TWinControl* Parent, const String& Name, const String& Caption) {
  auto* b = new TButton(F);
  b->SetName(Name);
  b->SetParent(Parent);
  b->SetCaption(Caption);
  return b;
}

}  // namespace

// Lane n takes entry (n - 1) & 7, which is always within the table: lane 1 is blue, lane 8 silver,
// and a lane 9 would wrap to blue.
TColor MxrLaneColour(int Lane) { return kMxLaneColour[(Lane - 1) & 7]; }

TMxrDlg::TMxrDlg(TComponent* Owner, Integer MixRes) : TForm(Owner), fMixRes(MixRes) {
  SetName("MxrDlg");
  SetCaption("8 Input Quendal");
  SetHelpContext(70);
  SetShowHint(true);
  SetBorderStyle(bsDialog);
  BuildComponents();
  // The lane arrays are indexed by lane number 1..8, while ChStart is indexed from 0, hence n - 1.
  for (std::size_t n = 1; n <= kMxrLanes; ++n) {
    MxrChanOpen[n] = false;
    MxrChanApply[n] = false;
    fMxrChanFleNme[n] = "";
    MxrOutInfo.ChStart[n - 1] = kMxrNotPlaced;
  }
  // LayOut positions controls that BuildComponents created, so it must come after it.
  LayOut();
  OnActivate = [this](TObject* s) { FormActivate(s); };
  OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  DoCreate();
}

void TMxrDlg::BuildComponents() {
  InpPnlPopMnu1 = new TPopupMenu(this);
  InpPnlPopMnu1->SetName("InpPnlPopMnu1");
  Open1 = MxItem(this, InpPnlPopMnu1, "Open1", "&Open", [this](TObject* s) { Open1Click(s); });
  Close1 = MxItem(this, InpPnlPopMnu1, "Close1", "&Close", [this](TObject* s) { Close1Click(s); });
  Play1 = MxItem(this, InpPnlPopMnu1, "Play1", "&Play", [this](TObject* s) { Play1Click(s); });
  Select1 = MxItem(this, InpPnlPopMnu1, "Select1", "&Select", [this](TObject* s) { Select1Click(s); });
  SelectAll1 =
      MxItem(this, InpPnlPopMnu1, "SelectAll1", "Select All", [this](TObject* s) { SelectAll1Click(s); });
  Apply1 = MxItem(this, InpPnlPopMnu1, "Apply1", "&Apply Fade", [this](TObject* s) { Apply1Click(s); });
  Reset1 = MxItem(this, InpPnlPopMnu1, "Reset1", "&Reset", [this](TObject* s) { Reset1Click(s); });
  AddtoOutput1 = MxItem(this, InpPnlPopMnu1, "AddtoOutput1", "Add to &Output",
                        [this](TObject* s) { AddtoOutput1Click(s); });
  OutPnlPopMnu1 = new TPopupMenu(this);
  OutPnlPopMnu1->SetName("OutPnlPopMnu1");
  OutApply1 =
      MxItem(this, OutPnlPopMnu1, "OutApply1", "&Apply Mix", [this](TObject* s) { OutApply1Click(s); });
  Expand1 = MxItem(this, OutPnlPopMnu1, "Expand1", "&Expand", [this](TObject* s) { Expand1Click(s); });
  Play2 = MxItem(this, OutPnlPopMnu1, "Play2", "&Play", [this](TObject* s) { Play2Click(s); });
  Reset2 = MxItem(this, OutPnlPopMnu1, "Reset2", "&Reset", [this](TObject* s) { Reset2Click(s); });
  Restore2 =
      MxItem(this, OutPnlPopMnu1, "Restore2", "Restore Out File", [this](TObject* s) { Restore2Click(s); });

  // Each paint box passes its lane number to shared handlers through its lambdas' capture, so one
  // handler serves all eight lanes.
  for (int n = 1; n <= kMxrLanes; ++n) {
    const auto i = static_cast<std::size_t>(n);
    const String d = IntToStr(n);
    auto* p = new TPanel(this);
    p->SetName("InpPnl" + d);
    p->SetParent(this);
    p->SetCaption("");
    p->SetBevelOuter(bvLowered);
    InpPnl[i] = p;
    auto* b = new TPaintBox(this);
    b->SetName("InpPntBx" + d);
    b->SetParent(p);
    b->SetAlign(alClient);
    b->SetCursor(crCross);
    b->SetHint(LaneHint(n));
    b->SetShowHint(true);
    b->SetPopupMenu(InpPnlPopMnu1);
    b->OnPaint = [this, n](TObject*) { InpPntBxPaint(n); };
    b->OnMouseDown = [this, n](TObject*, TMouseButton bt, TShiftState sh, int x, int y) {
      InpPntBxMouseDown(n, bt, sh, x, y);
    };
    b->OnMouseMove = [this, n](TObject*, TShiftState sh, int x, int y) { InpPntBxMouseMove(n, sh, x, y); };
    b->OnMouseUp = [this, n](TObject*, TMouseButton bt, TShiftState sh, int x, int y) {
      InpPntBxMouseUp(n, bt, sh, x, y);
    };
    b->OnContextPopup = [this, n](TObject*, TPoint, bool&) { InpPntBxContextPopup(n); };
    InpPntBx[i] = b;
    auto* l = new TLabel(this);
    l->SetName("Label" + d);
    l->SetParent(this);
    l->SetCaption(d);
    Label[i] = l;
  }
  OutPnl1 = new TPanel(this);
  OutPnl1->SetName("OutPnl1");
  OutPnl1->SetParent(this);
  OutPnl1->SetCaption("");
  OutPnl1->SetBevelOuter(bvLowered);
  OutPntBx1 = new TPaintBox(this);
  OutPntBx1->SetName("OutPntBx1");
  OutPntBx1->SetParent(OutPnl1);
  OutPntBx1->SetAlign(alClient);
  OutPntBx1->SetCursor(crCross);
  OutPntBx1->SetHint("Output Channel - Right Click for Menu");
  OutPntBx1->SetShowHint(true);
  OutPntBx1->SetPopupMenu(OutPnlPopMnu1);
  OutPntBx1->OnPaint = [this](TObject* s) { OutPntBx1Paint(s); };
  OutPntBx1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    OutPntBx1MouseDown(s, b, sh, x, y);
  };
  OutPntBx1->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
    OutPntBx1MouseMove(s, sh, x, y);
  };
  OutPntBx1->OnContextPopup = [this](TObject* s, TPoint, bool&) { OutPntBx1ContextPopup(s); };
  OutLbl1 = new TLabel(this);
  OutLbl1->SetName("OutLbl1");
  OutLbl1->SetParent(this);
  OutLbl1->SetCaption("O\nu\nt");

  ChPnl1 = new TPanel(this);
  ChPnl1->SetName("ChPnl1");
  ChPnl1->SetParent(this);
  ChPnl1->SetCaption("");
  ChPnl1->SetBounds(15, 0, 8 * 26 + 6, 28);
  for (int n = 1; n <= kMxrLanes; ++n) {
    TButton* b = MxButton(this, ChPnl1, n == 3 ? String("chBtn3") : "ChBtn" + IntToStr(n), IntToStr(n));
    b->SetBounds(3 + (n - 1) * 26, 2, 24, 24);
    b->SetHint("Output Channel " + IntToStr(n) + " Selector");
    b->SetShowHint(true);
    // Channel buttons start disabled, and ReturnLaneToClosed disables a lane's button again.
    b->SetEnabled(false);
    b->OnClick = [this, n](TObject*) { ChBtnClick(n); };
    ChBtn[static_cast<std::size_t>(n)] = b;
  }
  LocSTxt1 = MxText(this, "LocSTxt1", "Mouse Location (Seconds): 000.0");
  LocSTxt1->SetHint("Cursor position of active channel");
  LocSTxt1->SetShowHint(true);
  PrgCaptionSTxt = MxText(this, "PrgCaptionSTxt", "Creating Mix - - - - Sample:");
  PrgSTxt = MxText(this, "PrgSTxt", "0");
  // The progress texts share the row of the channel buttons and the mouse location, so they start
  // hidden. ShowProgressLine and ShowChannelLine swap the two sets.
  for (TStaticText* t : {PrgCaptionSTxt, PrgSTxt}) {
    t->SetEnabled(false);
    t->SetVisible(false);
  }
  CancelBtn = MxButton(this, this, "CancelBtn", "Cancel");
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
  OKBtn = MxButton(this, this, "OKBtn", "Done");
  OKBtn->SetDefault(true);
  // Done closes with mrOk only once the output has been saved (OKBtnClick).
  OKBtn->SetEnabled(false);
  OKBtn->OnClick = [this](TObject* s) { OKBtnClick(s); };
  WYSBtn = MxButton(this, this, "WYSBtn", "Set Audio Chan");
  WYSBtn->SetVisible(false);
  WYSBtn->SetEnabled(false);
  WYSBtn->OnClick = [this](TObject* s) { WYSBtnClick(s); };
  // Only sizes are set here; LayOut sets the positions.
  for (TButton* b : {CancelBtn, OKBtn}) b->SetBounds(0, 0, 75, 25);
  WYSBtn->SetBounds(0, 0, 95, 25);

  MixOpenDialog1 = new TOpenDialog(this);
  MixOpenDialog1->SetName("MixOpenDialog1");
  MixSaveDialog1 = new TSaveDialog(this);
  MixSaveDialog1->SetName("MixSaveDialog1");
  for (TOpenDialog* d :
       {static_cast<TOpenDialog*>(MixOpenDialog1), static_cast<TOpenDialog*>(MixSaveDialog1)}) {
    d->SetFilter("Wav Audio (*.wav)|*.wav");
    d->SetDefaultExt("wav");
  }
  MixSaveDialog1->SetOptions(TOpenOptions{ofHideReadOnly, ofEnableSizing, ofOverwritePrompt});
}

void TMxrDlg::LayOut() {
  // The given sizes are whole windows; the frame around the client area is 8 x 34.
  static const int kSizes[3][2] = {{640, 465}, {800, 580}, {1024, 740}};
  int w = 0, h = 0;
  if (fMixRes >= 0 && fMixRes <= 2) {
    w = kSizes[fMixRes][0];
    h = kSizes[fMixRes][1];
    SetPosition(poScreenCenter);
  } else {
    w = Screen->WorkAreaWidth() - 10;
    h = Screen->WorkAreaHeight() - 10;
    SetPosition(poDesigned);
    SetLeft(5);
    SetTop(5);
  }
  SetClientWidth(w - 8);
  SetClientHeight(h - 34);
  const int cw = w - 8, ch = h - 34;
  const TMxrLaneGeometry g = MxrLaneGeometry(ch);
  for (int k = 1; k <= kMxrLanes; ++k) {
    const auto i = static_cast<std::size_t>(k);
    // Lane k's panel starts (k - 1) * g.V + 5 down, with its 14 px label centred on the panel's
    // middle. The output takes the ninth slot, and the control row the tenth at 9 * g.V + 5.
    InpPnl[i]->SetBounds(15, (k - 1) * g.V + 5, cw - 18, g.H);
    Label[i]->SetBounds(4, (k - 1) * g.V + 5 + g.H / 2 - 7, 10, 14);
  }
  OutPnl1->SetBounds(15, 8 * g.V + 5, cw - 18, g.H);
  OutLbl1->SetBounds(4, 8 * g.V + 5 + g.H / 2 - 20, 10, 42);
  ChPnl1->SetTop(9 * g.V + 5);
  ChPnl1->SetLeft(15);
  LocSTxt1->SetTop(9 * g.V + 10);
  LocSTxt1->SetLeft(cw / 2 - 55);
  PrgCaptionSTxt->SetBounds(15, 9 * g.V + 10, PrgCaptionSTxt->Width(), PrgCaptionSTxt->Height());
  PrgSTxt->SetBounds(208, 9 * g.V + 10, PrgSTxt->Width(), PrgSTxt->Height());
  // The buttons are laid out right to left: Cancel 101 px from the right edge, Done 85 px left of
  // it, and Set Audio Chan 103 px further left.
  CancelBtn->SetTop(9 * g.V + 6);
  CancelBtn->SetLeft(cw - 101);
  OKBtn->SetTop(9 * g.V + 6);
  OKBtn->SetLeft(cw - 186);
  WYSBtn->SetTop(9 * g.V + 6);
  WYSBtn->SetLeft(cw - 289);
}

void TMxrDlg::FormActivate(TObject*) {
  // Activation comes each time the window gains focus. The flag is set before any work, so the
  // setup runs once and a failed setup is not retried.
  if (fInitSuccessful) return;
  fInitSuccessful = true;
  if (gOverUSEMem) {
    MessageDlg(
        "Mixer 'Force File Mode' in effect.............\n\r\n\rTo cancel Force File Mode, close Mixer and "
        "uncheck\n\rMixer Force File Mode in Kelvara's Options Menu",
        mtConfirmation, {mbOK}, 0);
    // Nothing in this window sets MxrMemMode back to true.
    MxrMemMode = false;
  }
  // Each image holds one entry per pixel column of its paint box, plus 2.
  for (int n = 1; n <= kMxrLanes; ++n)
    MxrChnImgArray[static_cast<std::size_t>(n)].assign(
        static_cast<std::size_t>(InpPntBx[static_cast<std::size_t>(n)]->Width() + 2), 0);
  OutImgArray.assign(static_cast<std::size_t>(OutPntBx1->Width() + 2), 0);
  if (!SetUpOutputFile()) return;
  MxrOutOpen = true;
  // The output's format and every lane's placement are cleared before the header read fills them,
  // so no lane stays placed from an earlier file.
  static_cast<TMxrFormat&>(MxrOutInfo) = TMxrFormat{};
  MxrOutInfo.HFactor = 0;
  MxrOutInfo.ChStart.fill(kMxrNotPlaced);
  if (!GetMxrHdrInfo(kMxrOutIndex)) {
    ShowAbortScreen(4);
    return;
  }
  // The image depends on the format just read, so it is built after the header.
  BuildMxrImage(kMxrOutIndex);
  Repaint();
  OutPntBx1->Repaint();
  OpenMxrRoute();
}

bool TMxrDlg::GetMxrHdrInfo(Integer Index, String* ReadFailure) {
  std::uint8_t head[kMxrHeadBytes];
  // ReadMxrHeader gets the byte count actually read together with the whole size, so a short file
  // is judged there, not here.
  std::size_t got = 0;
  std::uint64_t size = 0;
  try {
    if (Index == kMxrOutIndex) {
      if (!MxrOutStream) return false;
      size = static_cast<std::uint64_t>(MxrOutStream->Size());
      const Int64 pos = MxrOutStream->Position();
      // The output's position is saved and restored, so reading the header leaves it where it was.
      MxrOutStream->SetPosition(0);
      got = static_cast<std::size_t>(MxrOutStream->Read(head, kMxrHeadBytes));
      MxrOutStream->SetPosition(pos);
    } else {
      // A lane's file is opened read-only just for its header and closed when f leaves scope.
      TFileStream f(fMxrChanFleNme[static_cast<std::size_t>(Index)], fmOpenRead);
      size = static_cast<std::uint64_t>(f.Size());
      got = static_cast<std::size_t>(f.Read(head, kMxrHeadBytes));
    }
  } catch (const std::exception& e) {
    // A lane's file that cannot be read says why, as does a failed read of the output; the
    // output's other failures have their abort screen.
    const bool read = dynamic_cast<const EReadError*>(&e) != nullptr;
    // For the output, a read failure goes into *ReadFailure when one is given and is shown
    // otherwise; its other failures stay silent. A lane's failure is always shown.
    if (Index == kMxrOutIndex && read && ReadFailure != nullptr)
      *ReadFailure = e.what();
    else if (Index != kMxrOutIndex || read)
      MessageDlg(e.what(), mtError, {mbOK}, 0);
    return false;
  }
  const TMxrHdrRead r = ReadMxrHeader(head, got, size);
  if (!r.Ok) {
    const String file =
        Index == kMxrOutIndex ? fMxrOutFleOrgNme : fMxrChanOrgNme[static_cast<std::size_t>(Index)];
    // An empty Message makes the failure silent. Otherwise the message, the file's original name
    // and any reason share one box.
    if (*r.Message != '\0')
      MessageDlg(String(r.Message) + "\n\r" + file + (r.Reason.empty() ? String() : "\n\r" + r.Reason),
                 mtError, {mbOK}, 0);
    return false;
  }
  if (Index != kMxrOutIndex) {
    TMxrChanInfo& c = MxrChanInfo[static_cast<std::size_t>(Index)];
    static_cast<TMxrFormat&>(c) = r.Fmt;
    // CbSz belongs to the output only, so a lane's copy is zeroed.
    c.CbSz = 0;
    fMxrChanDataSize[static_cast<std::size_t>(Index)] = r.DataSize;
    return true;
  }
  static_cast<TMxrFormat&>(MxrOutInfo) = r.Fmt;
  MxrOutDataSize = r.DataSize;
  const bool ext = r.Fmt.FormatTag == kWaveFormatExtensible;
  // EXTENSIBLE outputs shift their device setting by 2, so a setting of 1 gives mode 3. PCM
  // outputs use their setting as it is.
  fMxrUseSndDev = ext ? gMxrEXTSndDev + 2 : gMxrPCMSndDev;
  // In mode 3 the play channels are chosen through Set Audio Chan, shown here. On the two smaller
  // resolutions the location text moves left once to make room, and fLocMoved stops a second move.
  if (ext && fMxrUseSndDev == 3) {
    WYSBtn->SetVisible(true);
    WYSBtn->SetEnabled(true);
    if (!fLocMoved && (fMixRes == 0 || fMixRes == 1)) {
      LocSTxt1->SetLeft(LocSTxt1->Left() - (fMixRes == 0 ? 90 : 80));
      fLocMoved = true;
    }
    if (MxrPromptOutChn) {
      // The flag is cleared before the choice, so the user is asked only once.
      MxrPromptOutChn = false;
      ChooseMxrPlayChans();
    }
  } else if (ext && fMxrUseSndDev == 4) {
    // Mode 4 plays output channels 0 and 1, or channel 0 twice for a mono output.
    fPlayCh1 = 0;
    fPlayCh2 = MxrOutInfo.NumChn > 1 ? 1 : 0;
  }
  return true;
}

Cardinal TMxrDlg::GetMemStatus(Cardinal& cPhysAvail) {
  // GlobalMemoryStatus expects dwLength set before the call. Free physical memory comes back
  // through cPhysAvail, and free page file as the result.
  MEMORYSTATUS ms{};
  ms.dwLength = sizeof ms;
  GlobalMemoryStatus(&ms);
  cPhysAvail = ms.dwAvailPhys;
  return ms.dwAvailPageFile;
}

int TMxrDlg::MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) {
  // Any open step progress window is hidden before the message; it stays registered until its
  // Close deletes it.
  if (fStepProg != nullptr) fStepProg->Hide();
  return ::MessageDlg(Msg, DlgType, Buttons, HelpCtx);
}

// Shows a progress window with text only, its bar hidden, and registers it in fStepProg so
// MessageDlg can hide it.
TMxrStepProgress::TMxrStepProgress(TMxrDlg* Dlg, const String& Caption, const String& Text)
    : FDlg(Dlg), FProg(new TFileProg(Dlg)) {
  FProg->SetCaption(Caption);
  FProg->StaticText1->SetCaption(Text);
  FProg->ProgressBar1->SetVisible(false);
  FProg->Show();
  FProg->StaticText1->Repaint();
  FDlg->fStepProg = FProg;
}

void TMxrStepProgress::Close() {
  if (FProg == nullptr) return;
  // fStepProg is cleared only while it still points at this window, so a newer step window stays
  // registered.
  if (FDlg->fStepProg == FProg) FDlg->fStepProg = nullptr;
  delete FProg;
  FProg = nullptr;
}

void TMxrDlg::ShowAbortScreen(Integer Reason) {
  for (int n = 1; n <= kMxrLanes; ++n) {
    const auto i = static_cast<std::size_t>(n);
    for (TControl* c : std::initializer_list<TControl*>{InpPnl[i], Label[i]}) {
      c->SetEnabled(false);
      c->SetVisible(false);
    }
  }
  for (TControl* c : std::initializer_list<TControl*>{OutPnl1, OutLbl1, ChPnl1, OKBtn, WYSBtn}) {
    c->SetEnabled(false);
    c->SetVisible(false);
  }
  static const char* const kTexts[] = {"", "Operation Cancelled !", "Stream Creation Error -> Aborting !",
                                       "File Not Found -> Aborting !", "Invalid File Format -> Aborting !"};
  // Reasons 1 to 4 pick a text; any other value shows an empty line.
  LocSTxt1->SetCaption(kTexts[Reason >= 1 && Reason <= 4 ? Reason : 0]);
  LocSTxt1->SetAutoSize(true);
  LocSTxt1->SetTop(5);
  LocSTxt1->SetLeft(20);
  LocSTxt1->SetVisible(true);
  CancelBtn->SetTop(30);
  CancelBtn->SetCaption("OK");
  // The client width is the text plus 40 px, with 120 at least. For example, 300 px of text give
  // 340.
  const int w = LocSTxt1->Width() + 40;
  SetClientWidth(w < 120 ? 120 : w);
  // As narrow as its text, the window would cut its own title short.
  if (Width() < CaptionFitWidth()) SetWidth(CaptionFitWidth());
  SetClientHeight(66);
  // The button, now captioned OK but still closing with mrCancel, is 75 px wide, so half the width
  // less 38 centres it.
  CancelBtn->SetLeft(ClientWidth() / 2 - 38);
  SetPosition(poScreenCenter);
  // The window is showing: its new size is centred now, not at the next show.
  const TRect area = Screen->WorkAreaRect();
  SetLeft(area.Left + (area.Right - area.Left - Width()) / 2);
  SetTop(area.Top + (area.Bottom - area.Top - Height()) / 2);
}

void TMxrDlg::FormCloseQuery(TObject*, bool& CanClose) {
  // A Play caption reads Stop while a lane or the output plays, and closing is refused then.
  if (Play1->Caption() == "Stop" || Play2->Caption() == "Stop") {
    MessageDlg("Stop Playback before closing !", mtError, {mbOK}, 0);
    CanClose = false;
  }
}

void TMxrDlg::FormClose(TObject*, TCloseAction&) {
  // Audio out is closed before the streams it may be playing from are freed.
  CloseAudioOut();
  PlayStream.reset();
  for (auto& s : MxrChStream) s.reset();
  MxrOutStream.reset();
  MxrOutOpen = false;
  for (auto& a : MxrChnImgArray) a.clear();
  OutImgArray.clear();
  // Only the window's own folder: the user's files in the temporary folder stay.
  fWorkDir.reset();
}

TMxrPlaying TMxrDlg::Playing() const {
  if (Play2->Caption() == "Stop") return TMxrPlaying::Output;
  if (Play1->Caption() == "Stop") return TMxrPlaying::Lane;
  return TMxrPlaying::None;
}

std::uint64_t TMxrDlg::LaneFrames(Integer N) const {
  const TStream* s = MxrChStream[static_cast<std::size_t>(N)].get();
  const int ba = MxrChanInfo[static_cast<std::size_t>(N)].BlockAlign;
  // With no stream or a zero BlockAlign there are no frames.
  if (s == nullptr || ba == 0) return 0;
  // Only whole frames count. For example, 10002 bytes at BlockAlign 4 give 2500.
  return static_cast<std::uint64_t>(const_cast<TStream*>(s)->Size()) / static_cast<std::uint64_t>(ba);
}

void TMxrDlg::ShowProgressLine(const String& Caption) {
  ChPnl1->SetEnabled(false);
  ChPnl1->SetVisible(false);
  LocSTxt1->SetEnabled(false);
  LocSTxt1->SetVisible(false);
  PrgCaptionSTxt->SetCaption(Caption);
  for (TStaticText* t : {PrgCaptionSTxt, PrgSTxt}) {
    t->SetEnabled(true);
    t->SetVisible(true);
    t->Repaint();
  }
}

void TMxrDlg::ShowChannelLine() {
  for (TStaticText* t : {PrgCaptionSTxt, PrgSTxt}) {
    t->SetEnabled(false);
    t->SetVisible(false);
  }
  ChPnl1->SetEnabled(true);
  ChPnl1->SetVisible(true);
  LocSTxt1->SetEnabled(true);
  LocSTxt1->SetVisible(true);
}

String TMxrDlg::LaneHint(Integer N) const { return "Channel " + IntToStr(N) + " - Right Click for Menu"; }

void TMxrDlg::RepaintLane(Integer N) { InpPntBx[static_cast<std::size_t>(N)]->Repaint(); }

void TMxrDlg::ReturnLaneToClosed(Integer N) {
  const auto i = static_cast<std::size_t>(N);
  // Every per-lane field goes back to its starting state, including the lane's place on the
  // output, which the lane's paint box then shows.
  MxrChStream[i].reset();
  fMxrChanFleNme[i] = "";
  MxrChanOpen[i] = false;
  ChBtn[i]->SetEnabled(false);
  MxrChanApply[i] = false;
  MxrChanInfo[i] = TMxrChanInfo{};
  MxrOutInfo.ChStart[i - 1] = kMxrNotPlaced;
  RepaintLane(N);
}

std::unique_ptr<TStream> TMxrDlg::OpenStreamOn(const String& FileName) {
  // File mode works on the file itself, read-write. Memory mode loads the whole file, so later
  // writes change only the memory copy.
  if (!MxrMemMode) return std::make_unique<TFileStream>(FileName, fmOpenReadWrite);
  auto m = std::make_unique<TMemoryStream>();
  m->LoadFromFile(FileName);
  return m;
}

void TMxrDlg::SwapInWorkFile(const String& Fresh, const String& Work, std::unique_ptr<TStream>& Stream) {
  // A large replaced file is held by a descriptor of its own and let go on another thread, so
  // nobody waits for its blocks to be freed; a hold that cannot be had only costs that wait.
  const int hold = FileSizeOf(Work) >= kFreeLaterBytes ? ::open(Work.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  // Every failure ends the same way: the hold is dropped, the fresh file is deleted and an
  // EWriteError naming the work file is thrown, leaving Stream untouched.
  const auto refuse = [&](const String& Reason) {
    if (hold >= 0) ::close(hold);
    DeleteFile(Fresh);
    throw EWriteError("Stream write error\n\r" + Work + "\n\r" + Reason);
  };
  // The new file is opened before anything changes: the old stream and the work file's bytes
  // go together until the rename, the last step that can fail.
  std::unique_ptr<TStream> fresh;
  try {
    fresh = std::make_unique<TFileStream>(Fresh, fmOpenReadWrite);
  } catch (const std::exception& e) {
    // Its text names the scratch file, which the user never chose: the reason goes alone.
    const String text = e.what(), prefix = "Cannot open file \"" + Fresh + "\". ";
    // Only the text after that prefix is kept when the message starts with it; any other message
    // goes whole.
    refuse(text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text);
  }
  if (std::rename(Fresh.c_str(), Work.c_str()) != 0) {
    const int err = errno;
    // The fresh stream is closed before refuse deletes its file.
    fresh.reset();
    refuse(SysErrorMessage(err));
  }
  // Opened again under the work file's name, which its later errors then give; should that
  // fail, the stream opened before reads the same bytes.
  try {
    fresh = std::make_unique<TFileStream>(Work, fmOpenReadWrite);
  } catch (const std::exception&) {
  }
  // The old stream is destroyed here, after the rename has succeeded.
  Stream = std::move(fresh);
  // The hold is handed to CloseLater only once the old stream has been let go.
  if (hold >= 0) CloseLater(hold);
}

void TMxrDlg::WndProc(TMessage& Message) {
  // Completed wave-out buffers are handled here and not passed on to the form.
  if (Message.Msg == MM_WOM_DONE) {
    WavOutBuffDone(Message);
    return;
  }
  TForm::WndProc(Message);
}
