// The status display of the effect and equalizer dialogs as a worker shows it: the progress
// text, the eight clip-count texts and the eight clip indicators, all the dialog's. The
// count texts of the channels that take part are set, all eight are repainted, and the
// indicator of each channel that clipped in this run turns red; nothing here turns one back
// (the dialog sets its indicators before a whole-file run).
#pragma once
#include "WorkerThread.h"

class TStaticText;
class TShape;

class TClipStatusPanel : public TWorkerStatusView {
 public:
  TClipStatusPanel(TStaticText* xPrgSTxt, TStaticText* const (&xChSTxt)[kWorkerChannels],
                   TShape* const (&xChCI)[kWorkerChannels]);
  void ShowStatus(const TWorkerStatus& Status) override;

 private:
  TStaticText* ST;
  TStaticText* ChST[kWorkerChannels];
  TShape* ChCI[kWorkerChannels];
};
