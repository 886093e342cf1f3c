// Built in code: the new/existing choice, the EXTENSIBLE switch, the PCM and EXTENSIBLE
// parameter panels (eighteen speakers), the length panel and OK. The window's close box
// proceeds like OK.
#include "U_MixOutFle.h"

#include "WaveSpeakers.h"

namespace {

// Builds the output-parameters dialog in code and keeps its visible panels in line with the
// choices. Opening an existing file hides every format control. Creating a new one shows either
// the PCM panel (nine rates, 8 or 16 bits, mono or stereo) or the EXTENSIBLE panel (three rates,
// 16 or 24 bits, eighteen speaker boxes), with the length panel and OK moved below it.
// NewRGrp1Click and ExtChkBxClick share the layout work: the first hides everything for an
// existing file or hands over to the second. After OK, PcmRate, ExtRate and CheckedMask turn item
// indexes and checked boxes into a rate and a channel mask.
TRadioGroup* MoGroup(TForm* F, TWinControl* Parent, const char* Name, const char* Caption,
                     std::initializer_list<const char*> Items, int Index, int L, int T, int W, int H) {
  auto* g = new TRadioGroup(F);
  g->SetName(Name);
  g->SetParent(Parent);
  g->SetCaption(Caption);
  for (const char* s : Items) g->Items()->Add(s);
  g->SetItemIndex(Index);
  g->SetBounds(L, T, W, H);
  return g;
}

// Every panel spans the dialog at left 8 and width 424; only its top and height differ.
// ExtChkBxClick moves the length panel's top later.
TPanel* MoPanel(TForm* F, const char* Name, int T, int H) {
  auto* p = new TPanel(F);
  p->SetName(Name);
  p->SetParent(F);
  p->SetCaption("");
  p->SetBounds(8, T, 424, H);
  return p;
}

// Names of the speaker boxes in kSpeakerTable order, so box k stands for bit k of the channel
// mask.
const char* const kMoSpkNames[kMaxExtChannels] = {
    "FLChkBx", "FRChkBx", "FCChkBx", "LFSChkBx", "BLChkBx",  "BRChkBx",  "FLCChkBx", "FRCChkBx", "BCChkBx",
    "SLChkBx", "SRChkBx", "TCChkBx", "TFLChkBx", "TFCChkBx", "TFRChkBx", "TBLChkBx", "TBCChkBx", "TBRChkBx"};

}  // namespace

TMixOutDlg::TMixOutDlg(TComponent* Owner) : TForm(Owner) {
  SetName("MixOutDlg");
  SetCaption("Output File Parameters....");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetHelpContext(70);
  SetClientWidth(440);
  SetClientHeight(150);

  // Item 1, open an existing file, is the default, so the dialog first shows at its short height.
  NewRGrp1 = MoGroup(this, this, "NewRGrp1",
                     " Output File: ", {"Create a new file", "Open an existing file "}, 1, 8, 8, 424, 68);
  NewRGrp1->OnClick = [this](TObject* s) { NewRGrp1Click(s); };

  ExtChkBx = new TCheckBox(this);
  ExtChkBx->SetName("ExtChkBx");
  ExtChkBx->SetParent(this);
  ExtChkBx->SetCaption("Use WAVE_FORMAT_EXTENSIBLE Format");
  ExtChkBx->SetBounds(16, 80, 260, 17);
  ExtChkBx->OnClick = [this](TObject* s) { ExtChkBxClick(s); };

  // Nine rates need rows of 23 px for the first circle to stand clear of the group's frame.
  PCMPnl = MoPanel(this, "PCMPnl", 104, 236);
  PCMSRGrp = MoGroup(this, PCMPnl, "PCMSRGrp", " Sample Rate: ",
                     {"  8,000 hz  ", "11,025 hz", "12,000 hz", "16,000 hz", "22,050 hz", "24,000 hz",
                      "32,000 hz", "44,100 hz", "48,000 hz"},
                     7, 8, 6, 150, 228);
  PCMBitsGrp = MoGroup(this, PCMPnl, "PCMBitsGrp", " Bits per Sample: ", {"  8 bits ", "16 bits "}, 1, 170, 6,
                       130, 70);
  PCMChnGrp = MoGroup(this, PCMPnl, "PCMChnGrp", " Channels: ", {"Mono   ", "Stereo"}, 1, 170, 90, 130, 70);

  // The EXTENSIBLE panel shares the PCM panel's top. ExtChkBxClick keeps exactly one of the two
  // visible.
  EXTPnl = MoPanel(this, "EXTPnl", 104, 304);
  // Item 2 is the default, which PcmRate's counterpart ExtRate turns into 96000.
  EXTSRGrp = MoGroup(this, EXTPnl, "EXTSRGrp", " Sample Rate: ", {"44,100 hz", "48,000 hz", "96,000 hz"}, 2,
                     8, 6, 130, 90);
  EXTBitsGrp =
      MoGroup(this, EXTPnl, "EXTBitsGrp", " Bits per Sample: ", {"16 bits ", "24 bits"}, 1, 8, 104, 130, 70);
  for (TRadioGroup* g : {PCMSRGrp, PCMBitsGrp, PCMChnGrp, EXTSRGrp, EXTBitsGrp}) g->SetHelpContext(10);
  EXTChnSTxt = new TStaticText(this);
  EXTChnSTxt->SetName("EXTChnSTxt");
  EXTChnSTxt->SetParent(EXTPnl);
  EXTChnSTxt->SetCaption("Choose Channels (8 Max) :");
  EXTChnSTxt->SetBounds(150, 6, 200, 17);
  for (int k = 0; k < kMaxExtChannels; ++k) {
    auto* c = new TCheckBox(this);
    c->SetName(kMoSpkNames[k]);
    c->SetParent(EXTPnl);
    c->SetCaption(kSpeakerTable[static_cast<std::size_t>(k)].ChanTxt);
    // Two columns of nine boxes. For example, k = 10 sits in column 1, row 1, at left 150 + 136 =
    // 286 and top 28 + 30 = 58.
    c->SetBounds(150 + (k / 9) * 136, 28 + (k % 9) * 30, 134, 17);
    SpkChkBx[static_cast<std::size_t>(k)] = c;
  }

  FleLngthPnl1 = MoPanel(this, "FleLngthPnl1", 344, 44);
  LngthSTxt1 = new TStaticText(this);
  LngthSTxt1->SetName("LngthSTxt1");
  LngthSTxt1->SetParent(FleLngthPnl1);
  LngthSTxt1->SetCaption("Initial File Length in Seconds: ");
  LngthSTxt1->SetBounds(8, 13, 166, 17);
  LngthEdit1 = new TEdit(this);
  LngthEdit1->SetName("LngthEdit1");
  LngthEdit1->SetParent(FleLngthPnl1);
  LngthEdit1->SetText("30");
  LngthEdit1->SetBounds(176, 10, 50, 21);
  UseMemChkBx = new TCheckBox(this);
  UseMemChkBx->SetName("UseMemChkBx");
  UseMemChkBx->SetParent(FleLngthPnl1);
  UseMemChkBx->SetCaption("Create Using Memory Buffers");
  UseMemChkBx->SetChecked(true);
  UseMemChkBx->SetBounds(236, 13, 184, 17);

  OKBtn = new TButton(this);
  OKBtn->SetName("OKBtn");
  OKBtn->SetParent(this);
  OKBtn->SetCaption("OK");
  OKBtn->SetDefault(true);
  OKBtn->SetModalResult(mrOk);
  OKBtn->SetBounds(182, 108, 75, 25);

  // The initial layout is set from the default choices before DoCreate runs.
  NewRGrp1Click(this);
  DoCreate();
}

void TMixOutDlg::NewRGrp1Click(TObject*) {
  if (NewRGrp1->ItemIndex() == 1) {
    // With an existing file no format is asked for: the switch, both format panels and the length
    // panel are disabled and hidden, and OK moves up under the choice.
    for (TControl* c : std::initializer_list<TControl*>{ExtChkBx, EXTPnl, PCMPnl, FleLngthPnl1}) {
      c->SetEnabled(false);
      c->SetVisible(false);
    }
    OKBtn->SetTop(108);
    SetClientHeight(144);
    return;
  }
  // For a new file, the EXTENSIBLE switch decides which panel shows and where the controls below
  // it go.
  ExtChkBxClick(this);
}

void TMixOutDlg::ExtChkBxClick(TObject*) {
  // Does nothing while an existing file is chosen, so the hidden controls stay hidden whoever
  // calls it.
  if (NewRGrp1->ItemIndex() == 1) return;
  ExtChkBx->SetVisible(true);
  ExtChkBx->SetEnabled(true);
  const bool ext = ExtChkBx->Checked();
  PCMPnl->SetEnabled(!ext);
  PCMPnl->SetVisible(!ext);
  EXTPnl->SetEnabled(ext);
  EXTPnl->SetVisible(ext);
  // The EXTENSIBLE panel is 68 px taller than the PCM panel. The length panel, OK and the client
  // height each move 72 px for it: 416/344, 468/396 and 505/433.
  FleLngthPnl1->SetTop(ext ? 416 : 344);
  FleLngthPnl1->SetVisible(true);
  FleLngthPnl1->SetEnabled(true);
  OKBtn->SetTop(ext ? 468 : 396);
  SetClientHeight(ext ? 505 : 433);
}

std::uint32_t TMixOutDlg::CheckedMask(int& Count) const {
  std::uint32_t mask = 0;
  // Count is reset first, so whatever the caller passed in never adds to it.
  Count = 0;
  for (int k = 0; k < kMaxExtChannels; ++k)
    if (SpkChkBx[static_cast<std::size_t>(k)]->Checked()) {
      // Box k sets bit k. For example, checking the first two boxes gives mask 3 and Count 2.
      mask |= 1u << k;
      ++Count;
    }
  return mask;
}

std::uint32_t TMixOutDlg::PcmRate(int Item) {
  static const std::uint32_t kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
  // An index outside 0..8, such as -1 with nothing chosen, gives 44100.
  return Item >= 0 && Item < 9 ? kRates[Item] : 44100;
}

std::uint32_t TMixOutDlg::ExtRate(int Item) {
  static const std::uint32_t kRates[] = {44100, 48000, 96000};
  // An index outside 0..2 gives 96000, the rate of the group's default item.
  return Item >= 0 && Item < 3 ? kRates[Item] : 96000;
}
