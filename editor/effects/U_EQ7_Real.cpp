/*
 * Builds the seven-band equalizer on the shared band dialog with its own style. It adds hints on
 * the preset window's controls, loads the preset list at creation, and runs its worker through the
 * shared RunStatusThread.
 */
#include "U_EQ7_Real.h"

#include "EQ7Thread.h"

namespace {

// Slider name, centre caption and level text name per band, lowest first. The array position is
// the band index.
const TEqBandName kEq7BandNames[7] = {
    {"Eq50TkBr", "50hz", "Lvl50ST"},     {"Eq140TkBr", "140hz", "Lvl140ST"},
    {"Eq375TkBr", "375hz", "Lvl375ST"},  {"Eq1KTkBr", "1khz", "Lvl1kST"},
    {"Eq2_3TkBr", "2.3khz", "Lvl23kST"}, {"Eq5_3TkBr", "5.3khz", "Lvl53kST"},
    {"Eq12KTkBr", "12khz", "Lvl12kST"}};

const TEqDialogStyle kEq7Style{"EQ7_Real",
                               "7 Band EQ with Preview...",
                               &kEq7Presets,
                               kEq7BandNames,
                               "Cut/Boost Slider",
                               "Cut/Boost db level",
                               "Band center frequency",
                               528,
                               512,
                               577 - 29,
                               8192,
                               "EQ Channels:",
                               "Play Channels:",
                               "Reset Sliders to 0",
                               "Stop Playback",
                               true,
                               nullptr};

}  // namespace

// The hints go on preset controls that the base already built. The presets load before DoCreate,
// and LoadAtCreate's result is not used.
TEQ7_Real::TEQ7_Real(TComponent* Owner) : TEqBandDialog(Owner, kEq7Style) {
  Presets->PrstLstBx->SetHint("Available presets");
  Presets->SelBtn->SetHint("Load selected preset vals");
  Presets->DfltBtn->SetHint("Set current preset as default");
  Presets->PrstCnclBtn->SetHint("Close Preset window");
  Presets->LoadAtCreate();
  DoCreate();
}

bool TEQ7_Real::RunEqThread(const std::function<void(TEqThreadFields&)>& Fill,
                            const std::function<void(const TEqThreadFields&)>& TakeBack) {
  // thDoEQ7 is the thread flag that RunStatusThread returns as the result.
  return RunStatusThread(&TEQ7Thread::thDoEQ7, Fill, TakeBack);
}
