/*
 * Keeps the conversion dialog's choices as plain data and applies its rules to them. The
 * constructor picks the mode from the source's read type: MC16 and MC24 sources start on the
 * extensible groups and the speaker slot map, and every other source starts on the PCM radio
 * groups. Model code changes a PCM group only through SetRadio, which asks before any choice that
 * needs the extensible format and reverts to PrevSetting on No. ExtPCMBtnClick picks one of four
 * transitions by the button's current caption, and each transition leaves the caption that leads
 * back. OKBtnClick turns the final state into Result.
 */
#include "CnvrtDlgModel.h"

#include <algorithm>

#include "SysUtils.h"

// Speaker of slot i. ApplyDefaultMap and CheckNonZero look these names up among the source names,
// and OKBtnClick sets bit i of the channel mask for slot i, so this order is the mask's bit order.
const char* const kCnvrtSlotSpeaker[kMaxExtChannels] = {
    "Front Left",      "Front Right",      "Front Center",         "Low Freq. Subwoofer",
    "Back Left",       "Back Right",       "Front Left of Center", "Front Right of Center",
    "Back Center",     "Side Left",        "Side Right",           "Top Center",
    "Top Front Left",  "Top Front Center", "Top Front Right",      "Top Back Left",
    "Top Back Center", "Top Back Right"};
const char* const kCnvrtSlotCaption[kMaxExtChannels] = {
    "Front Left:",      "Front Right:",      "Front Center:",         "Low Freq. Subwoofer:",
    "Back Left:",       "Back Right:",       "Front Left of Center:", "Front Right of Center:",
    "Back Center:",     "Side Left:",        "Side Right:",           "Top Center:",
    "Top Front Left:",  "Top Front Center:", "Top Front Right:",      "Top Back Left:",
    "Top Back Center:", "Top Back Right:"};

// SetRadio asks this when a PCM group gets an item only the extensible format carries: 48,000 or
// 96,000 hz, 24 bits, or Multi-Channel.
const char* const kCnvrtSwitchQuestion =
    "Sample Rates of 48 kbs or more, or more than 16 Bits per Sample, or using\n\ra Multi-Channel mask, "
    "requires converting to \"WaveFormatExtensible\" format.\n\rDo you wish to continue ?";
const char* const kCnvrtNoOutputText = "At least ONE Output Channel must be specified !!";

namespace {
const char* const kPcmFmt = "Using Wave_Format_PCM Format";
const char* const kExtFmt = "Using Wave_Format_Extensible Format";
// Rates for the first eight SRRGrp items by index, and OKBtnClick clamps the index to 0..7.
// kExtRates does the same for the three SRExtRGrp items.
const DWORD kPcmRates[8] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100};
const DWORD kExtRates[3] = {44100, 48000, 96000};
}  // namespace

TCnvrtDlgModel::TCnvrtDlgModel(const TWavFileHdr& Hdr, const TUsedChansArr& UsedChans,
                               TCnvrtDlgPrompts& Prompts)
    : CnvrInpHdr(Hdr), UsedChansArr(UsedChans), FPrompts(Prompts) {
  // Items 8 and 9 exist only to trigger the switch question. "24 bit samples" and "Multi-Channel"
  // play the same role in their groups.
  SRRGrp.Items = {"  8,000 hz", "11,025 hz", "12,000 hz", "16,000 hz", "22,050 hz",
                  "24,000 hz",  "32,000 hz", "44,100 hz", "48,000 hz", "96,000 hz"};
  BitRGrp.Items = {"  8 bit samples", "16 bit samples", "24 bit samples"};
  ChanRGrp.Items = {"Mono", "Stereo", "Multi-Channel"};
  MonoSrcRGrp.Items = {"Left", "Right", "Both"};
  SRExtRGrp.Items = {"44,100 hz", "48,000 hz", "96,000 hz"};
  BitExtRGrp.Items = {"16 bit samples", "24 bit samples"};
  ChanExtRGrp.Items = {"Multi-Channel"};
  for (int s = 0; s < kMaxExtChannels; ++s) Slots[s].LabelCaption = kCnvrtSlotCaption[s];

  // Summary of the source. For example, 44100 hz, 16 bits and two channels give "44100hz,   16bit,
  // Stereo", and an extensible source of 6 channels ends in "6 ch".
  Edit2 = IntToStr(static_cast<Int64>(Hdr.SampleRate)) + "hz,   " +
          IntToStr(static_cast<Int64>(Hdr.BitsSample)) + "bit,   ";
  if (ExtSource())
    Edit2 += IntToStr(static_cast<Int64>(Hdr.NumChannels)) + " ch";
  else
    Edit2 += Hdr.NumChannels >= 2 ? "Stereo" : "Mono";

  if (!ExtSource()) {
    // An 8-bit source loses every item that would trigger the switch, and the button is hidden, so
    // it stays in PCM mode. Its ExtPCMCaption is never set, so it matches none of ExtPCMBtnClick's
    // captions.
    const bool eight = Hdr.ReadType == M8 || Hdr.ReadType == S8;
    const bool stereo = Hdr.ReadType == S8 || Hdr.ReadType == S16;
    if (stereo) {
      SrcNames[0] = "Left";
      SrcNames[1] = "Right";
    } else {
      SrcNames[0] = "Mono";
    }
    if (eight) {
      RemoveItem(SRRGrp, "48,000 hz");
      RemoveItem(SRRGrp, "96,000 hz");
      RemoveItem(BitRGrp, "24 bit samples");
      RemoveItem(ChanRGrp, "Multi-Channel");
      ExtPCMVisible = ExtPCMEnabled = false;
    } else {
      // InpStrLst holds the source names in slot-item order: item k of a slot stands for
      // InpStrLst[k - 1], and NamePos searches this list.
      for (int i = 0; i < (stereo ? 2 : 1); ++i) InpStrLst.push_back(SrcNames[static_cast<std::size_t>(i)]);
      ExtPCMCaption = "Convert to Wave_Format_Extensible";
    }
    FrmtLbl = kPcmFmt;
    SRExtRGrp.Visible = BitExtRGrp.Visible = ChanExtRGrp.Visible = false;
    for (auto& s : Slots) s.Index = 0;
    int rate = 0;
    // A source rate that is not in the table leaves index 0, 8,000 hz.
    for (int i = 0; i < 8; ++i)
      if (Hdr.SampleRate == kPcmRates[i]) rate = i;
    const int bits = Hdr.BitsSample == 16 ? 1 : 0;
    const int chans = Hdr.NumChannels == 2 ? 1 : 0;
    MonoSrcRGrp.Visible = Hdr.NumChannels == 2;
    // Indexes start at -1, so each call applies. The values are at most 7, 1 and 1, below the
    // switch items, so no question is asked here. The ChanRGrp call also runs MonoSrcRule.
    SetRadio(SRRGrp, rate);
    SetRadio(BitRGrp, bits);
    SetRadio(ChanRGrp, chans);
    MonoSrcRule();
    // PrevSetting keeps these starting choices. SetRadio returns to them when the switch is
    // refused, and ToPcmFromPcmSource restores them. An 8-bit source can never reach that revert.
    if (!eight) {
      PrevSetting[0] = rate;
      PrevSetting[1] = bits;
      PrevSetting[2] = chans;
    }
    SetPcmGeometry();
    return;
  }

  // For an extensible source, only channels with a nonzero ChanEnum are listed, so the slot items
  // follow the used channels in slot order.
  SrcNumbersShown = true;
  for (int i = 0; i < kMaxExtChannels; ++i) {
    if (UsedChansArr[static_cast<std::size_t>(i)].ChanEnum == 0) continue;
    SrcNames[static_cast<std::size_t>(i)] = UsedChansArr[static_cast<std::size_t>(i)].ChanTxt;
    InpStrLst.push_back(SrcNames[static_cast<std::size_t>(i)]);
  }
  FrmtLbl = kExtFmt;
  IsExtens = true;
  SRRGrp.Visible = BitRGrp.Visible = ChanRGrp.Visible = MonoSrcRGrp.Visible = false;
  SRRGrp.Enabled = BitRGrp.Enabled = ChanRGrp.Enabled = MonoSrcRGrp.Enabled = false;
  // 48,000 and 96,000 hz select items 1 and 2, and anything else selects 44,100. 24 bits selects
  // item 1, and anything else selects 16. These values also become PrevSetting, which
  // ToExtFromExtSource restores.
  const int rate = Hdr.SampleRate == 48000 ? 1 : Hdr.SampleRate == 96000 ? 2 : 0;
  const int bits = Hdr.BitsSample == 24 ? 1 : 0;
  SRExtRGrp.Index = PrevSetting[0] = rate;
  BitExtRGrp.Index = PrevSetting[1] = bits;
  ChanExtRGrp.Index = 0;
  MapPanelVisible = true;
  for (auto& s : Slots) s.HasNames = true;
  ApplyDefaultMap();
  ExtPCMCaption = "Convert to Wave_Format_PCM";
  Width = 662;
  Height = 555;
}

// Linear search in which the first equal name wins. Callers add 1 to get a slot item, so an absent
// name becomes 0, Skip.
int TCnvrtDlgModel::NamePos(const char* Name) const {
  for (std::size_t i = 0; i < InpStrLst.size(); ++i)
    if (InpStrLst[i] == Name) return static_cast<int>(i);
  return -1;
}

// Removing by caption makes a repeated removal harmless. The index is pulled back onto the last
// item: with 10 items and index 9, removing 48,000 and then 96,000 leaves 8 items and index 7.
void TCnvrtDlgModel::RemoveItem(TCnvrtRadio& R, const char* Caption) {
  const auto it = std::find(R.Items.begin(), R.Items.end(), Caption);
  if (it == R.Items.end()) return;
  R.Items.erase(it);
  if (R.Index >= static_cast<int>(R.Items.size())) R.Index = static_cast<int>(R.Items.size()) - 1;
}

bool TCnvrtDlgModel::AskSwitch() { return FPrompts.AskYesNo(kCnvrtSwitchQuestion); }

// Index is clamped to -1..last item. An unchanged index returns at once, which ends the revert
// calls below. For example, a 16-bit source at 44,100 (index 7) picks 48,000 (index 8): Yes
// switches to the extensible groups, and No calls SetRadio(SRRGrp, 7) again.
void TCnvrtDlgModel::SetRadio(TCnvrtRadio& R, int Index) {
  Index = std::clamp(Index, -1, static_cast<int>(R.Items.size()) - 1);
  if (Index == R.Index) return;
  R.Index = Index;
  if (&R == &SRRGrp) {
    if (!ExtSource() && (Index == 8 || Index == 9)) {
      if (AskSwitch())
        ToExtFromPcmSource();
      else
        SetRadio(SRRGrp, PrevSetting[0]);
    }
  } else if (&R == &BitRGrp) {
    if (!ExtSource() && Index == 2) {
      if (AskSwitch())
        ToExtFromPcmSource();
      else
        SetRadio(BitRGrp, PrevSetting[1]);
    }
  } else if (&R == &ChanRGrp) {
    // For a PCM choice over an extensible source, Mono sets slot 1 to Skip and Stereo restores
    // SavedVal, the Front Right item kept by ToPcmFromExtSource. This branch returns before
    // MonoSrcRule.
    if (ExtSource()) {
      if (Index == 0) Slots[1].Index = 0;
      if (Index == 1) Slots[1].Index = SavedVal;
      return;
    }
    if (Index == 2) {
      if (AskSwitch())
        ToExtFromPcmSource();
      else
        SetRadio(ChanRGrp, PrevSetting[2]);
    }
    MonoSrcRule();
  }
}

void TCnvrtDlgModel::SRRGrpClick(int Index) { SetRadio(SRRGrp, Index); }
void TCnvrtDlgModel::BitRGrpClick(int Index) { SetRadio(BitRGrp, Index); }
void TCnvrtDlgModel::ChanRGrpClick(int Index) { SetRadio(ChanRGrp, Index); }

// The mono source choice applies only to a stereo source with Mono chosen. It is then enabled and
// defaults to item 2, Both; otherwise it is cleared to -1 and disabled.
void TCnvrtDlgModel::MonoSrcRule() {
  if (CnvrInpHdr.NumChannels < 2 || ChanRGrp.Index != 0) {
    MonoSrcRGrp.Index = -1;
    MonoSrcRGrp.Enabled = false;
  } else {
    MonoSrcRGrp.Enabled = true;
    MonoSrcRGrp.Index = 2;
  }
}

void TCnvrtDlgModel::SetPcmGeometry() {
  Width = 394;
  Height = MonoSrcRGrp.Visible ? 500 : 452;
}

// Each used channel's slot gets its label and the source with the same speaker name. For example,
// with InpStrLst {"Front Left", "Front Right"}, slot 1 gets item 2. A speaker with no such source
// gets 0, Skip, and slots of unused channels keep their index.
void TCnvrtDlgModel::ApplyDefaultMap() {
  for (int i = 0; i < kMaxExtChannels; ++i) {
    if (UsedChansArr[static_cast<std::size_t>(i)].ChanEnum == 0) continue;
    Slots[static_cast<std::size_t>(i)].LabelEnabled = true;
    Slots[static_cast<std::size_t>(i)].Index = NamePos(kCnvrtSlotSpeaker[i]) + 1;
  }
}

// The caption holds the mode. PCM sources alternate between the first two captions, and extensible
// sources between the last two.
void TCnvrtDlgModel::ExtPCMBtnClick() {
  if (ExtPCMCaption == "Convert to Wave_Format_Extensible")
    ToExtFromPcmSource();
  else if (ExtPCMCaption == "Reset to Wave_Format_PCM")
    ToPcmFromPcmSource();
  else if (ExtPCMCaption == "Convert to Wave_Format_PCM")
    ToPcmFromExtSource();
  else if (ExtPCMCaption == "Reset to Wave_Format_Extensible")
    ToExtFromExtSource();
}

void TCnvrtDlgModel::ToExtFromPcmSource() {
  IsExtens = true;
  for (TCnvrtRadio* r : {&SRRGrp, &BitRGrp, &ChanRGrp}) r->Visible = r->Enabled = false;
  MonoSrcRGrp.Index = -1;
  MonoSrcRGrp.Enabled = MonoSrcRGrp.Visible = false;
  for (TCnvrtRadio* r : {&SRExtRGrp, &BitExtRGrp, &ChanExtRGrp}) r->Visible = r->Enabled = true;
  const int s = SRRGrp.Index;
  // SRRGrp items 7, 8 and 9 map to extensible items 0, 1 and 2. Any lower rate maps to item 2,
  // 96,000 hz.
  SRExtRGrp.Index = s >= 7 ? s - 7 : 2;
  // 16 bits maps to extensible 16 bits, and any other width maps to 24.
  BitExtRGrp.Index = BitRGrp.Index == 1 ? 0 : 1;
  ChanExtRGrp.Index = 0;
  MapPanelVisible = true;
  for (auto& sl : Slots) {
    sl.HasNames = true;
    sl.Index = 0;
  }
  // Only the first two slots are mapped: slot 0 to source 1, and slot 1 to source 2 when the
  // source has two channels, otherwise to Skip.
  Slots[0].Index = 1;
  Slots[0].LabelEnabled = true;
  const bool two = CnvrInpHdr.NumChannels >= 2;
  Slots[1].Index = two ? 2 : 0;
  Slots[1].LabelEnabled = two;
  ExtPCMCaption = "Reset to Wave_Format_PCM";
  FrmtLbl = kExtFmt;
  Width = 662;
  Height = 555;
  Centre = true;
}

void TCnvrtDlgModel::ToPcmFromPcmSource() {
  for (auto& sl : Slots) {
    sl.HasNames = false;
    sl.Index = 0;
    sl.LabelEnabled = false;
  }
  MapPanelVisible = false;
  IsExtens = false;
  for (TCnvrtRadio* r : {&SRExtRGrp, &BitExtRGrp, &ChanExtRGrp}) r->Visible = false;
  for (TCnvrtRadio* r : {&SRRGrp, &BitRGrp, &ChanRGrp}) r->Visible = r->Enabled = true;
  // Each restored index is below the switch items, so these calls ask nothing. A changed ChanRGrp
  // index still runs MonoSrcRule before the mono group is reset next.
  SetRadio(SRRGrp, PrevSetting[0]);
  SetRadio(BitRGrp, PrevSetting[1]);
  SetRadio(ChanRGrp, PrevSetting[2]);
  MonoSrcRGrp.Index = -1;
  MonoSrcRGrp.Enabled = false;
  MonoSrcRGrp.Visible = CnvrInpHdr.NumChannels == 2;
  ExtPCMCaption = "Convert to Wave_Format_Extensible";
  FrmtLbl = kPcmFmt;
  SetPcmGeometry();
  Centre = true;
}

void TCnvrtDlgModel::ToPcmFromExtSource() {
  IsExtens = false;
  // Only slots 0 and 1 remain in PCM mode; they become Left/Mono and Right.
  for (int s = 2; s < kMaxExtChannels; ++s) {
    auto& sl = Slots[static_cast<std::size_t>(s)];
    sl.HasNames = false;
    sl.Index = 0;
    sl.ChoiceVisible = sl.LabelVisible = false;
  }
  const int fl = NamePos("Front Left");
  // Slot 0 takes the Front Left source, or source 1 when there is none.
  Slots[0].Index = fl >= 0 ? fl + 1 : 1;
  Slots[0].LabelEnabled = true;
  Slots[0].LabelCaption = "Left/Mono";
  if (CnvrInpHdr.NumChannels < 2) {
    Slots[1].HasNames = false;
    Slots[1].Index = 0;
    Slots[1].LabelEnabled = Slots[1].LabelVisible = false;
  } else {
    // SavedVal keeps the Front Right item, or 0 when there is none, for SetRadio's Stereo rule.
    // The slot itself falls back to source 1 when SavedVal is 0.
    SavedVal = NamePos("Front Right") + 1;
    Slots[1].Index = SavedVal != 0 ? SavedVal : 1;
    Slots[1].LabelEnabled = true;
    Slots[1].LabelCaption = "Right";
  }
  for (TCnvrtRadio* r : {&SRRGrp, &BitRGrp, &ChanRGrp}) r->Visible = r->Enabled = true;
  // Extensible-only items are removed before SetRadio, so the PCM groups hold PCM choices only,
  // and with an extensible source SetRadio asks nothing. Rate starts at 44,100 and width at 16
  // bits.
  RemoveItem(SRRGrp, "48,000 hz");
  RemoveItem(SRRGrp, "96,000 hz");
  SetRadio(SRRGrp, 7);
  RemoveItem(BitRGrp, "24 bit samples");
  SetRadio(BitRGrp, 1);
  RemoveItem(ChanRGrp, "Multi-Channel");
  SetRadio(ChanRGrp, Slots[1].Index != 0 ? 1 : 0);
  for (TCnvrtRadio* r : {&SRExtRGrp, &BitExtRGrp, &ChanExtRGrp}) r->Visible = false;
  ExtPCMCaption = "Reset to Wave_Format_Extensible";
  FrmtLbl = kPcmFmt;
}

void TCnvrtDlgModel::ToExtFromExtSource() {
  IsExtens = true;
  for (TCnvrtRadio* r : {&SRRGrp, &BitRGrp, &ChanRGrp}) r->Visible = r->Enabled = false;
  for (TCnvrtRadio* r : {&SRExtRGrp, &BitExtRGrp, &ChanExtRGrp}) r->Visible = r->Enabled = true;
  // PrevSetting holds the constructor's extensible choices here, so these return to the source's
  // own rate and width.
  SRExtRGrp.Index = PrevSetting[0];
  BitExtRGrp.Index = PrevSetting[1];
  ChanExtRGrp.Index = 0;
  Slots[0].LabelCaption = "Front Left";
  Slots[1].LabelCaption = "Front Right";
  // Both labels are switched off first, and ApplyDefaultMap enables them again for used channels.
  Slots[0].LabelEnabled = Slots[1].LabelEnabled = false;
  for (int s = 2; s < kMaxExtChannels; ++s)
    Slots[static_cast<std::size_t>(s)].ChoiceVisible = Slots[static_cast<std::size_t>(s)].LabelVisible = true;
  for (auto& sl : Slots) sl.HasNames = true;
  ApplyDefaultMap();
  ExtPCMCaption = "Convert to Wave_Format_PCM";
  FrmtLbl = kExtFmt;
}

// Returns -1 while any slot still has a source. Otherwise it reports the error and picks a source
// for slot Ch. Slot 0 takes the first present of Mono, Left and Front Left, and slot 1 the first
// of Mono, Right and Front Right, or 0 if none is present. Any other slot takes its own speaker,
// else source 1. For example, sources {"Left", "Right"} with Ch 0 give 1.
Integer TCnvrtDlgModel::CheckNonZero(int Ch) {
  for (const auto& sl : Slots)
    if (sl.Index != 0) return -1;
  FPrompts.Error(kCnvrtNoOutputText);
  auto firstOf = [&](std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (NamePos(n) >= 0) return NamePos(n) + 1;
    return 0;
  };
  Integer r;
  if (Ch == 0)
    r = firstOf({"Mono", "Left", "Front Left"});
  else if (Ch == 1)
    r = firstOf({"Mono", "Right", "Front Right"});
  else
    r = NamePos(kCnvrtSlotSpeaker[Ch]) >= 0 ? NamePos(kCnvrtSlotSpeaker[Ch]) + 1 : 1;
  ChanAtZero = r;
  return r;
}

// Out-of-range slots are ignored. The index is stored first, so CheckNonZero already sees this
// slot as Skip.
void TCnvrtDlgModel::SlotChange(int Slot, int Item) {
  if (Slot < 0 || Slot >= kMaxExtChannels) return;
  auto& sl = Slots[static_cast<std::size_t>(Slot)];
  sl.Index = Item;
  // An extensible source in PCM mode: slot 0 is the left or mono output, and slot 1 decides
  // between Stereo and Mono.
  const bool extInPcm = ExtSource() && !IsExtens;
  if (Item > 0) {
    sl.LabelEnabled = true;
    if (Slot == 1 && extInPcm) SetRadio(ChanRGrp, 1);
    return;
  }
  if (extInPcm && Slot == 0) {
    FPrompts.Error("Left/Mono channel must always be present when using \"Wave_Format_PCM\" format !");
    sl.Index = 1;
    return;
  }
  if (extInPcm && Slot == 1) {
    SetRadio(ChanRGrp, 0);
    return;
  }
  // When another slot still has a source, the label is disabled. When none does, the slot is set
  // to CheckNonZero's pick.
  const Integer r = CheckNonZero(Slot);
  if (r == -1)
    sl.LabelEnabled = false;
  else
    sl.Index = r;
}

bool TCnvrtDlgModel::OKBtnClick() {
  TCnvrtDlgResult r;
  int n = 0;
  if (IsExtens) {
    r.NewFormatTag = kWaveFormatExtensible;
    r.NewSampleRate = kExtRates[std::clamp(SRExtRGrp.Index, 0, 2)];
    r.NewBitsSample = BitExtRGrp.Index == 1 ? 24 : 16;
    for (int s = 0; s < kMaxExtChannels; ++s) {
      const int k = Slots[static_cast<std::size_t>(s)].Index;
      if (k <= 0) continue;
      r.OutSrcArray[static_cast<std::size_t>(n++)] = static_cast<Byte>(k);
      // Outputs follow slot order, and each mapped slot sets its bit: mapping slots 0, 1 and 3
      // gives three channels and mask 0xB.
      r.NewChannelMask |= DWORD{1} << s;
    }
  } else {
    r.NewFormatTag = kWaveFormatPcm;
    r.NewSampleRate = kPcmRates[std::clamp(SRRGrp.Index, 0, 7)];
    r.NewBitsSample = BitRGrp.Index == 1 ? 16 : 8;
    if (!ExtSource()) {
      // Mono from a stereo source carries the mono source choice in OutSrcArray[0], and a mono
      // source outputs source 1. Stereo output fills no map.
      if (ChanRGrp.Index == 0) {
        n = 1;
        if (CnvrInpHdr.NumChannels == 2) {
          const int m = MonoSrcRGrp.Index;
          r.OutSrcArray[0] = m == 0 ? kMonoFromLeft : m == 1 ? kMonoFromRight : m == 2 ? kMonoFromBoth : 0;
        } else {
          r.OutSrcArray[0] = 1;
        }
      } else {
        n = 2;
      }
    } else {
      // Slots 0 and 1 supply at most two outputs. A count that disagrees with the Mono or Stereo
      // choice is only reported.
      for (int s = 0; s < 2; ++s)
        if (Slots[static_cast<std::size_t>(s)].Index > 0)
          r.OutSrcArray[static_cast<std::size_t>(n++)] =
              static_cast<Byte>(Slots[static_cast<std::size_t>(s)].Index);
      if (n != (ChanRGrp.Index == 0 ? 1 : 2)) FPrompts.Info("Possible Channel Enumeration Problem");
    }
  }
  if (n == 0) {
    // An output without a channel would be saved as a file of block align 0.
    FPrompts.Error(kCnvrtNoOutputText);
    return false;
  }
  r.NewNumChannels = static_cast<Word>(n);
  r.NewValidBitsPerSample = r.NewBitsSample;
  // Block align is channels times bytes per sample, and the byte rate follows from it: 2 channels
  // of 16 bits at 44,100 give 4 and 176400.
  r.NewBlockAlign = static_cast<Word>(n * (r.NewBitsSample / 8));
  r.NewAvgBytes = r.NewBlockAlign * r.NewSampleRate;
  Result = r;
  return true;
}
