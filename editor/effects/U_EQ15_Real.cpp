/*
 * Builds the fifteen-band equalizer on the shared band dialog and adds two things: a choice of
 * worker priority and a warning before previews of more than two channels. The priority and the
 * warning switch share one two-byte registry value. LoadWarnPrty reads that value at construction,
 * or writes the default on a first run or when the value cannot be read. The preview click applies
 * the warning and takes the chosen priority, and closing the dialog writes both back. RunEqThread
 * runs the shared fill and take-back steps around a TEQ15Thread built with that priority and the
 * eight channels' status controls.
 */
#include "U_EQ15_Real.h"

#include "Dialogs.h"
#include "EQ15Thread.h"
#include "EqDialogTables.h"
#include "Registry.h"
#include "U_ChWarn.h"

namespace {

const char* const kEq15RegError =
    "Can NOT Create Preset Registry!!!\n\rReg Create Error !  Please Contact Veltrix";

// There is one entry per band, lowest first: slider name, centre caption and level text name. The
// array is sized by kBands, so a band added there needs an entry here, in band order.
const TEqBandName kEq15BandNames[TEQ15_Real::kBands] = {
    {"Eq40TkBr", "35hz", "Lvl1ST"},     {"Eq85TkBr", "55hz", "Lvl2St"},
    {"Eq130TkBr", "90hz", "Lvl3ST"},    {"Eq180TkBr", "150hz", "Lvl4St"},
    {"Eq270TkBr", "230hz", "Lvl5ST"},   {"Eq410TkBr", "375hz", "Lvl6ST"},
    {"Eq625TkBr", "600hz", "Lvl7ST"},   {"Eq950TkBr", "1khz", "Lvl8ST"},
    {"Eq1_5TkBr", "1.5khz", "Lvl9ST"},  {"Eq2_2TkBr", "2.3khz", "Lvl10ST"},
    {"Eq3_3TkBr", "3.5khz", "Lvl11ST"}, {"Eq5_1TkBr", "5.2khz", "Lvl12ST"},
    {"Eq8TkBr", "7.8khz", "Lvl13ST"},   {"Eq12_2TkBr", "12khz", "Lvl14ST"},
    {"Eq18TkBr", "18khz", "Lvl15ST"}};

const TEqDialogStyle kEq15Style{"EQ15_Real",
                                "15 Band EQ with Preview...",
                                &kEq15Presets,
                                kEq15BandNames,
                                "Cut/Boost Slider",
                                "Cut/Boost db Level",
                                "Band Center Frequency",
                                793,
                                513,
                                589 - 29,
                                16384,
                                "Apply EQ to Channels:",
                                "Playback Channels (2 Max):",
                                "Reset sliders to 0",
                                "Stop playback",
                                false,
                                kEq15WarnPrtyName};

}  // namespace

TEQ15_Real::TEQ15_Real(TComponent* Owner) : TEqBandDialog(Owner, kEq15Style) {
  // The group must exist before LoadWarnPrty, which selects its item.
  PriorityRGrp = new TRadioGroup(EQChSelPnl);
  PriorityRGrp->SetName("PriorityRGrp");
  PriorityRGrp->SetParent(EQChSelPnl);
  PriorityRGrp->SetCaption(" Thread Priority ");
  PriorityRGrp->SetColumns(3);
  // The item order is the mapping used by LoadWarnPrty and the preview click: item 0, 1 and 2
  // stand for priority 3, 4 and 5.
  for (const char* i : {"Normal", "Higher", "Highest"}) PriorityRGrp->Items()->Add(i);
  PriorityRGrp->SetBounds(8, 58, 300, 48);
  PriorityRGrp->SetHelpContext(43);
  // The preview button is routed through the EQ15 handler, so the warning and the priority come
  // before the shared preview.
  RTPrvBtn->OnClick = [this](TObject* s) { EQ15RTPrvBtnClick(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { EQ15FormClose(s, a); };
  LoadWarnPrty(Presets->LoadAtCreate());
  DoCreate();
}

// FirstRun both lets OpenKey create the key and skips the read, so a first run always stores the
// default word. A value that cannot be read as two bytes is replaced the same way. If the registry
// throws, the error is shown and the radio group is still set from the current fields.
void TEQ15_Real::LoadWarnPrty(bool FirstRun) {
  bool knownPriority = true;
  try {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (reg.OpenKey(kEq15Presets.Key, FirstRun)) {
      Word w = 0;  // a stored value of another kind or size counts as none
      if (!FirstRun && RegTryReadBinary(reg, kEq15WarnPrtyName, &w, 2)) {
        Eq15WarnPrtyDecode(w, fShowWarn, fThreadPriority);
        // Only three high-byte values are accepted as a known priority.
        const int high = w >> 8;
        knownPriority = high == 0x00 || high == 0x0F || high == 0xF0;
      } else {
        w = kEq15WarnPrtyDefault;
        reg.WriteBinaryData(kEq15WarnPrtyName, &w, 2);
        fThreadPriority = 4;
        fShowWarn = true;
      }
    }
  } catch (const Exception&) {
    MessageDlg(kEq15RegError, mtError, {mbOK}, 0);
  }
  // An unknown stored priority shows no item; the worker keeps Higher.
  PriorityRGrp->SetItemIndex(knownPriority ? fThreadPriority - 3 : -1);
}

// Counts the checked equalize boxes. With two or fewer, or with the warning already off, the
// preview goes ahead without asking. Otherwise the warning runs modally: anything but OK aborts
// the preview. Its checkbox turns the warning off for the session, and the close handler saves
// that.
bool TEQ15_Real::CheckChanWarning() {
  int checked = 0;
  for (TCheckBox* b : ChChkBx) checked += b->Checked() ? 1 : 0;
  if (checked <= 2 || !fShowWarn) return true;
  TChWarningDlg w(this);
  if (w.ShowModal() != mrOk) return false;
  if (w.ShowWarnChkBx->Checked()) fShowWarn = false;
  return true;
}

void TEQ15_Real::EQ15RTPrvBtnClick(TObject* Sender) {
  if (!CheckChanWarning()) return;
  // The priority is taken only here; an item left unchosen keeps the last one.
  if (PriorityRGrp->ItemIndex() >= 0) fThreadPriority = PriorityRGrp->ItemIndex() + 3;
  RTPrvBtnClick(Sender);
}

bool TEQ15_Real::RunEqThread(const std::function<void(TEqThreadFields&)>& Fill,
                             const std::function<void(const TEqThreadFields&)>& TakeBack) {
  // Fill runs before Resume, so the worker starts with every field loaded. TakeBack runs only
  // after WaitFor returns, so the dialog never reads fields the worker may still write. The result
  // is the thread's thDoEQ15 flag.
  TEQ15Thread t(fThreadPriority, PrgSTxt, ChClipsSTxt[0], ChClipsSTxt[1], ChClipsSTxt[2], ChClipsSTxt[3],
                ChClipsSTxt[4], ChClipsSTxt[5], ChClipsSTxt[6], ChClipsSTxt[7], ChInd[0], ChInd[1], ChInd[2],
                ChInd[3], ChInd[4], ChInd[5], ChInd[6], ChInd[7]);
  Fill(t);
  t.Resume();
  t.WaitFor();
  TakeBack(t);
  return t.thDoEQ15;
}

void TEQ15_Real::EQ15FormClose(TObject* Sender, TCloseAction& Action) {
  // The shared close runs first.
  FormClose(Sender, Action);
  try {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    // The word is written only when the key and the value already exist, so closing never creates
    // them; LoadWarnPrty creates them.
    if (reg.OpenKey(kEq15Presets.Key, false) && reg.ValueExists(kEq15WarnPrtyName)) {
      const Word w = Eq15WarnPrtyEncode(fShowWarn, fThreadPriority);
      reg.WriteBinaryData(kEq15WarnPrtyName, &w, 2);
    }
  } catch (const Exception&) {
    MessageDlg(kEq15RegError, mtError, {mbOK}, 0);
  }
}
