// The status display and the Esc test that the three equalizer workers share. The
// display runs on the user-interface thread only: the progress text, the clip-count
// texts of the equalized channels, and the clip indicators of the channels that clipped
// in this run.
#pragma once
#include "SysTypes.h"

class TStaticText;
class TShape;

struct TEqStatusView {
  TStaticText* ST;
  TStaticText* ChST[8];
  TShape* ChCI[8];
};

void EqShowStatus(const TEqStatusView& view, bool doPrev, Integer smp, const bool (&doCh)[8],
                  const Cardinal (&clipCount)[8], const bool (&red)[8]);

// Esc is down now or was pressed since the last test (the asynchronous key state).
bool EqEscPressed();
