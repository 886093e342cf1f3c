// Built in code: file name and format, the PCM and EXTENSIBLE choices, the switch button,
// the source panel (channels in stream order) and the mapping panel (one row per speaker
// slot), OK and Cancel.
#include "U_Cnvrt.h"

#include <algorithm>

#include "Dialogs.h"
#include "SysUtils.h"

namespace {

// One name per speaker slot, in slot order. These names build the control names of the source
// labels, mapping labels and combo boxes.
const char* const kSlotNames[kMaxExtChannels] = {"FL",  "FR",  "FC",  "LF",   "BkL",  "BkR",
                                                 "FLC", "FRC", "BkC", "SL",   "SR",   "TC",
                                                 "TFL", "TFC", "TFR", "TBkL", "TBkC", "TBkR"};

// The group is owned by Form and sits directly on the form.
TRadioGroup* CnvMakeGroup(TForm* Form, const char* Name, const char* Caption, int Left, int Top, int Width,
                          int Height) {
  auto* g = new TRadioGroup(Form);
  g->SetName(Name);
  g->SetParent(Form);
  g->SetCaption(Caption);
  g->SetBounds(Left, Top, Width, Height);
  return g;
}

// AutoSize is off, so the label keeps the given width at a fixed height of 17 pixels.
TLabel* CnvMakeLabel(TForm* Form, TWinControl* Parent, const String& Name, const String& Caption, int Left,
                     int Top, int Width) {
  auto* l = new TLabel(Form);
  l->SetName(Name);
  l->SetParent(Parent);
  l->SetAutoSize(false);
  l->SetCaption(Caption);
  l->SetBounds(Left, Top, Width, 17);
  return l;
}

// Brings a group in line with its model. Items are only ever deleted here, never added, because
// the constructor filled each group with the model's full list. Deleting runs backwards so the
// indexes still to visit stay valid.
void CnvSyncGroup(TRadioGroup* g, const TCnvrtRadio& r) {
  bool same = g->Items()->Count() == static_cast<int>(r.Items.size());
  for (int i = 0; same && i < g->Items()->Count(); ++i)
    same = g->Items()->Get(i) == r.Items[static_cast<std::size_t>(i)];
  if (!same) {
    // Removed by caption, as the model removed them.
    for (int i = g->Items()->Count() - 1; i >= 0; --i)
      if (std::find(r.Items.begin(), r.Items.end(), g->Items()->Get(i)) == r.Items.end())
        g->Items()->Delete(i);
  }
  g->SetItemIndex(r.Index);
  g->SetVisible(r.Visible);
  g->SetEnabled(r.Enabled);
}

}  // namespace

// FShowing stays true while the controls are built, so handlers fired by setting up items are
// ignored until ShowModel makes its first pass.
TCnvrtDlg::TCnvrtDlg(TComponent* Owner, const TWavFileHdr* xInpHdrPtr, const TUsedChansArr* xUsedChansArrPtr,
                     const String& xFleName)
    : TForm(Owner), Model(*xInpHdrPtr, *xUsedChansArrPtr, *this) {
  FShowing = true;
  SetName("CnvrtDlg");
  SetCaption("File Format Conversion...");
  SetHelpContext(5);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);

  FleNameLbl = CnvMakeLabel(this, this, "FleNameLbl", "Original File Name:", 8, 6, 200);
  Edit1 = new TEdit(this);
  Edit1->SetName("Edit1");
  Edit1->SetParent(this);
  Edit1->SetReadOnly(true);
  Edit1->SetBounds(8, 22, 370, 21);
  Edit1->SetText(xFleName);
  FleFrmtLbl = CnvMakeLabel(this, this, "FleFrmtLbl", "Original File Format:", 8, 48, 200);
  Edit2 = new TEdit(this);
  Edit2->SetName("Edit2");
  Edit2->SetParent(this);
  Edit2->SetReadOnly(true);
  Edit2->SetBounds(8, 64, 370, 21);
  Edit2->SetText(Model.Edit2);
  FrmtLbl = CnvMakeLabel(this, this, "FrmtLbl", "", 8, 92, 370);

  SRRGrp = CnvMakeGroup(this, "SRRGrp", " Sample Rate: ", 8, 112, 180, 138);
  SRRGrp->SetColumns(2);
  BitRGrp = CnvMakeGroup(this, "BitRGrp", " Bits per Sample: ", 196, 112, 182, 70);
  ChanRGrp = CnvMakeGroup(this, "ChanRGrp", " Choose Output Channels: ", 196, 184, 182, 70);
  MonoSrcRGrp = CnvMakeGroup(this, "MonoSrcRGrp", " Choose Source Channel: ", 8, 352, 370, 44);
  MonoSrcRGrp->SetColumns(3);
  SRExtRGrp = CnvMakeGroup(this, "SRExtRGrp", " Sample Rate: ", 8, 112, 180, 90);
  BitExtRGrp = CnvMakeGroup(this, "BitExtRGrp", " Bits per Sample: ", 196, 112, 182, 70);
  ChanExtRGrp = CnvMakeGroup(this, "ChanExtRGrp", " Output Channel: ", 196, 186, 182, 48);
  // Every group starts with all its model items, and later passes only remove the ones the model
  // drops.
  for (auto& [g, r] : {std::pair{SRRGrp, &Model.SRRGrp},
                       {BitRGrp, &Model.BitRGrp},
                       {ChanRGrp, &Model.ChanRGrp},
                       {MonoSrcRGrp, &Model.MonoSrcRGrp},
                       {SRExtRGrp, &Model.SRExtRGrp},
                       {BitExtRGrp, &Model.BitExtRGrp},
                       {ChanExtRGrp, &Model.ChanExtRGrp}})
    for (const String& s : r->Items) g->Items()->Add(s);

  ExtPCMBtn = new TButton(this);
  ExtPCMBtn->SetName("ExtPCMBtn");
  ExtPCMBtn->SetParent(this);
  ExtPCMBtn->SetBounds(8, 348, 370, 27);
  ExtPCMBtn->SetHint("for Sample Rates <= 44100,  & Bits Sample <= 16,  & Channels <= 2");
  ExtPCMBtn->SetShowHint(true);

  SrcPnl = new TPanel(this);
  SrcPnl->SetName("SrcPnl");
  SrcPnl->SetParent(this);
  SrcPnl->SetCaption("");
  SrcPnl->SetBounds(8, 246, 370, 96);
  CnvMakeLabel(this, SrcPnl, "SrcTtlLbl", "Available Source Channels:", 4, 2, 180);
  CnvMakeLabel(this, SrcPnl, "SrcOrdLbl", "(In Stream Order)", 190, 2, 170);
  // Source labels form three columns of six. For example, i = 7 gives column 1, row 1, so its
  // number label sits at left 126 and top 32.
  for (int i = 0; i < kMaxExtChannels; ++i) {
    const int col = i / 6, row = i % 6;
    SrcNumLbl[static_cast<std::size_t>(i)] = CnvMakeLabel(
        this, SrcPnl, "SrcNumLbl" + IntToStr(i + 1), IntToStr(i + 1) + ":", 4 + col * 122, 20 + row * 12, 22);
    SrcChnLbl[static_cast<std::size_t>(i)] = CnvMakeLabel(this, SrcPnl, String(kSlotNames[i]) + "_SrcChnLbl",
                                                          "", 26 + col * 122, 20 + row * 12, 96);
  }

  DstPnl = new TPanel(this);
  DstPnl->SetName("DstPnl");
  DstPnl->SetParent(this);
  DstPnl->SetCaption("");
  DstPnl->SetBounds(388, 6, 262, 470);
  // One mapping row per slot, 25 pixels apart. Slot 12's combo box takes the name TFL_CmbBX.
  for (int s = 0; s < kMaxExtChannels; ++s) {
    const String n = kSlotNames[s];
    OutLbl[static_cast<std::size_t>(s)] =
        CnvMakeLabel(this, DstPnl, n + "_OutLbl", kCnvrtSlotCaption[s], 4, 6 + s * 25, 124);
    auto* c = new TComboBox(this);
    c->SetName(s == 12 ? String("TFL_CmbBX") : n + "_CmbBx");
    c->SetParent(DstPnl);
    c->SetStyle(csDropDownList);
    // Wide enough for the longest speaker name beside the arrow ("Front Right of Center").
    c->SetBounds(130, 3 + s * 25, 128, 21);
    // The captured slot index lets one method serve all the combo boxes.
    c->OnChange = [this, s](TObject*) { CmbBxChange(s); };
    CmbBx[static_cast<std::size_t>(s)] = c;
  }

  OKBtn = new TButton(this);
  OKBtn->SetName("OKBtn");
  OKBtn->SetParent(this);
  OKBtn->SetCaption("OK");
  OKBtn->SetDefault(true);
  CancelBtn = new TButton(this);
  CancelBtn->SetName("CancelBtn");
  CancelBtn->SetParent(this);
  CancelBtn->SetCaption("Cancel");
  CancelBtn->SetCancel(true);
  // Only Cancel closes by itself. OK gets mrOk from OKBtnClick, and only when the model accepts.
  CancelBtn->SetModalResult(mrCancel);

  SRRGrp->OnClick = [this](TObject* s) { SRRGrpClick(s); };
  BitRGrp->OnClick = [this](TObject* s) { BitRGrpClick(s); };
  ChanRGrp->OnClick = [this](TObject* s) { ChanRGrpClick(s); };
  // These three handlers update the model without calling ShowModel afterwards.
  MonoSrcRGrp->OnClick = [this](TObject*) {
    if (!FShowing) Model.MonoSrcClick(MonoSrcRGrp->ItemIndex());
  };
  SRExtRGrp->OnClick = [this](TObject*) {
    if (!FShowing) Model.SRExtClick(SRExtRGrp->ItemIndex());
  };
  BitExtRGrp->OnClick = [this](TObject*) {
    if (!FShowing) Model.BitExtClick(BitExtRGrp->ItemIndex());
  };
  ExtPCMBtn->OnClick = [this](TObject* s) { ExtPCMBtnClick(s); };
  OKBtn->OnClick = [this](TObject* s) { OKBtnClick(s); };
  FShowing = false;
  ShowModel();
  Model.Centre = false;
}

// FShowing is set while the model's values are pushed into the controls, so the change and click
// handlers those setters fire do not feed back into the model.
void TCnvrtDlg::ShowModel() {
  FShowing = true;
  const TCnvrtDlgModel& m = Model;
  CnvSyncGroup(SRRGrp, m.SRRGrp);
  CnvSyncGroup(BitRGrp, m.BitRGrp);
  CnvSyncGroup(ChanRGrp, m.ChanRGrp);
  CnvSyncGroup(MonoSrcRGrp, m.MonoSrcRGrp);
  CnvSyncGroup(SRExtRGrp, m.SRExtRGrp);
  CnvSyncGroup(BitExtRGrp, m.BitExtRGrp);
  CnvSyncGroup(ChanExtRGrp, m.ChanExtRGrp);
  FrmtLbl->SetCaption(m.FrmtLbl);
  ExtPCMBtn->SetCaption(m.ExtPCMCaption);
  ExtPCMBtn->SetVisible(m.ExtPCMVisible);
  ExtPCMBtn->SetEnabled(m.ExtPCMEnabled);
  for (int i = 0; i < kMaxExtChannels; ++i) {
    // The first two number labels stay visible even when the model hides the numbers.
    SrcNumLbl[static_cast<std::size_t>(i)]->SetVisible(m.SrcNumbersShown || i < 2);
    SrcChnLbl[static_cast<std::size_t>(i)]->SetCaption(m.SrcNames[static_cast<std::size_t>(i)]);
  }
  DstPnl->SetVisible(m.MapPanelVisible);
  for (int s = 0; s < kMaxExtChannels; ++s) {
    const auto& sl = m.Slots[static_cast<std::size_t>(s)];
    TComboBox* c = CmbBx[static_cast<std::size_t>(s)];
    // The list is "Skip" plus the input names when the slot has names; six inputs, for example,
    // give 7 items. It is rebuilt only when the count differs, so an unchanged list keeps its
    // items.
    const int want = sl.HasNames ? 1 + static_cast<int>(m.InpStrLst.size()) : 1;
    if (c->Items()->Count() != want) {
      c->Items()->Clear();
      c->Items()->Add("Skip");
      if (sl.HasNames)
        for (const String& n : m.InpStrLst) c->Items()->Add(n);
    }
    c->SetItemIndex(sl.Index);
    c->SetVisible(sl.ChoiceVisible);
    TLabel* l = OutLbl[static_cast<std::size_t>(s)];
    l->SetCaption(sl.LabelCaption);
    l->SetEnabled(sl.LabelEnabled);
    l->SetVisible(sl.LabelVisible);
  }
  // The form is resized only when its size differs from the model's.
  if (Width() != m.Width || Height() != m.Height) {
    SetWidth(m.Width);
    SetHeight(m.Height);
  }
  // Narrow (PCM source in PCM mode): two source names and room for the mono-source choice.
  const bool wide = m.Width > 400;
  SrcPnl->SetBounds(8, 258, 370, wide ? 96 : 56);
  ExtPCMBtn->SetBounds(8, wide ? 360 : 320, 370, 27);
  // On a narrow form the buttons follow the model's height; a height of 420 puts them at y 360.
  const int by = wide ? 484 : m.Height - 60;
  OKBtn->SetBounds(wide ? 466 : 100, by, 88, 27);
  CancelBtn->SetBounds(wide ? 562 : 200, by, 88, 27);
  // The model asks for recentring once, and the flag is cleared after it is done.
  if (m.Centre) {
    SetPosition(poScreenCenter);
    Model.Centre = false;
  }
  FShowing = false;
}

void TCnvrtDlg::SRRGrpClick(TObject*) {
  if (FShowing) return;
  Model.SRRGrpClick(SRRGrp->ItemIndex());
  ShowModel();
}

void TCnvrtDlg::BitRGrpClick(TObject*) {
  if (FShowing) return;
  Model.BitRGrpClick(BitRGrp->ItemIndex());
  ShowModel();
}

void TCnvrtDlg::ChanRGrpClick(TObject*) {
  if (FShowing) return;
  Model.ChanRGrpClick(ChanRGrp->ItemIndex());
  ShowModel();
}

// No FShowing guard is needed, since ShowModel never clicks this button.
void TCnvrtDlg::ExtPCMBtnClick(TObject*) {
  Model.ExtPCMBtnClick();
  ShowModel();
}

void TCnvrtDlg::CmbBxChange(int Slot) {
  if (FShowing) return;
  Model.SlotChange(Slot, CmbBx[static_cast<std::size_t>(Slot)]->ItemIndex());
  ShowModel();
}

void TCnvrtDlg::OKBtnClick(TObject*) {
  // When the model refuses, the dialog stays open and shows the model's updated state.
  if (!Model.OKBtnClick()) {
    ShowModel();
    return;
  }
  // The accepted choices are copied into the dialog's own fields before it closes with mrOk.
  const TCnvrtDlgResult& r = Model.Result;
  OutSrcArray = r.OutSrcArray;
  NewFormatTag = r.NewFormatTag;
  NewNumChannels = r.NewNumChannels;
  NewSampleRate = r.NewSampleRate;
  NewAvgBytes = r.NewAvgBytes;
  NewBlockAlign = r.NewBlockAlign;
  NewBitsSample = r.NewBitsSample;
  NewValidBitsPerSample = r.NewValidBitsPerSample;
  NewChannelMask = r.NewChannelMask;
  NewPCMMonoSrc = r.NewPCMMonoSrc;
  SetModalResult(mrOk);
}

// Returns true only for Yes.
bool TCnvrtDlg::AskYesNo(const String& Text) {
  return MessageDlg(Text, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) == mrYes;
}
void TCnvrtDlg::Error(const String& Text) { MessageDlg(Text, mtError, TMsgDlgButtons{mbOK}, 0); }
void TCnvrtDlg::Info(const String& Text) { MessageDlg(Text, mtInformation, TMsgDlgButtons{mbOK}, 0); }
