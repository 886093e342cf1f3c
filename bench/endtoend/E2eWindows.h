// The dialogs of the end-to-end benchmark's commands, answered as a user would: settings
// chosen, then the command's button pressed with the clock started (E2ePress). Each returns
// false for a window it does not answer.
#pragma once
#include <string>

class TCustomForm;

// An effect or equalizer dialog with its defaults: Apply.
bool E2eApplyEffect(TCustomForm* Form);
// The chorus dialog set to a flanger (1 ms base, 2 ms sweep at 0.5 Hz, sine, feedback).
bool E2eApplyFlanger(TCustomForm* Form);
// Set Volume with the linked channel gains moved.
bool E2eApplySetVol(TCustomForm* Form);
// An equalizer with its bands set to gains of their own.
bool E2eApplyEq(TCustomForm* Form);
// The hiss filter: a reference marked at the start, its print made, Apply.
bool E2eApplyHiss(TCustomForm* Form);
// The automatic pop filter's settings as they are: OK.
bool E2eApplyAutoPop(TCustomForm* Form);
// Fade In over the selection, both channels.
bool E2eApplyFadeIn(TCustomForm* Form);
// Format conversion to mono (both channels), or to 48 kHz.
bool E2eConvertToMono(TCustomForm* Form);
bool E2eConvertTo48k(TCustomForm* Form);
// Surround synthesis in the default room to a layout of its dialog (2: 5.1, 4: 7.1).
bool E2eSurround(TCustomForm* Form, int Layout);
// The paste dialog (insert) and the insert dialog (a third of the file's frames).
bool E2ePasteInsert(TCustomForm* Form);
// The mixer: Lane opened into lane 1, all of it added to the output, Apply Mix timed (the
// clock stops when the mixer is ready again), then OK saves the mix.
bool E2eMixer(TCustomForm* Form, const std::string& Lane);
// The channel order of Combine as it is offered: OK.
bool E2eCombineOrder(TCustomForm* Form);
