/*
 * Builds the three-band equalizer on the shared band dialog. It adds hints on each band's slider
 * and level text and loads the preset list at creation. The three slider positions become five
 * filter gains for the worker, which runs through the shared RunStatusThread.
 */
#include "U_EQ3_Real.h"

#include "EQ3Thread.h"
#include "EqDialogTables.h"

namespace {

// Slider name, caption and level text name for LOW, MID and HI, in the band order that BandTkBr
// and LvlST follow.
const TEqBandName kEq3BandNames[3] = {
    {"EqLowTkBr", "LOW", "Lvl1ST"}, {"EqMidTkBr", "MID", "Lvl2ST"}, {"EqHiTkBr", "HI", "Lvl3ST"}};

const TEqDialogStyle kEq3Style{"EQ3_Real",
                               "3 Band EQ with Real Time Preview...",
                               &kEq3Presets,
                               kEq3BandNames,
                               "Freq Gain",
                               "Freq Gain",
                               "Freq Gain",
                               528,
                               512,
                               589 - 29,
                               16384,
                               "EQ Channels:",
                               "Play Channels:",
                               "Reset Vals to 0",
                               "Stop playback",
                               true,
                               nullptr};

}  // namespace

// The hints go on after the base has built BandTkBr and LvlST, and DoCreate runs last.
// LoadAtCreate's result is not used here.
TEQ3_Real::TEQ3_Real(TComponent* Owner) : TEqBandDialog(Owner, kEq3Style) {
  static const char* const kHints[3] = {"Low Freq Gain", "Mid Freq Gain", "High Freq Gain"};
  for (int b = 0; b < 3; ++b) {
    BandTkBr[static_cast<std::size_t>(b)]->SetHint(kHints[b]);
    LvlST[static_cast<std::size_t>(b)]->SetHint(kHints[b]);
  }
  Presets->DelBtn->SetHint("Delete a preset");
  Presets->LoadAtCreate();
  DoCreate();
}

// Out must hold five gains. Eq3FilterIndexes turns the three positions into five indexes, and each
// index is looked up in EqGainTable, so every gain is a table entry.
void TEQ3_Real::BandGains(Single* Out) const {
  int idx[5];
  Eq3FilterIndexes(BandTkBr[0]->Position(), BandTkBr[1]->Position(), BandTkBr[2]->Position(), idx);
  for (int k = 0; k < 5; ++k) Out[k] = EqGainTable[idx[k]];
}

bool TEQ3_Real::RunEqThread(const std::function<void(TEqThreadFields&)>& Fill,
                            const std::function<void(const TEqThreadFields&)>& TakeBack) {
  // The member pointer names the thread flag that RunStatusThread returns as the preview's result.
  return RunStatusThread(&TEQ3Thread::thDoEQ3, Fill, TakeBack);
}
