// The platform's wave-format declarations as the DirectSound layer and the recording use them
// (WAVEFORMATEX, WAVEFORMATEXTENSIBLE, the wave headers and the waveIn*/waveOut* calls).
// Declarations only: everything lives in the wave-audio layer.
#pragma once
#include "MMSystem.h"
