// The main window's side of the wave header walk: the error texts of refused headers, the
// status-panel texts and the hints of the edit view and the two value labels. The walk itself
// and the header model live in the wave library.
#pragma once
#include <array>

#include "SysTypes.h"
#include "WaveChunkWalk.h"
#include "WaveSpeakers.h"

// The text to show in an error box (OK button); "" for Accepted and the silent refusals.
const char* WavHdrMessage(TWavHdrResult Result);
inline bool WavHdrSilent(TWavHdrResult Result) { return *WavHdrMessage(Result) == '\0'; }
// The reader's own text alone (the first part of WavHdrMessage), and what the header held that
// made the walk refuse it, with its figures ("" when the text says it all).
const char* WavHdrHeadline(TWavHdrResult Result);
String WavHdrFound(const TWavHdrWalk& Walk);
// A refused file's message: the reader's text, then the file and what was found, each on a line
// of its own; "" for Accepted and the silent refusals.
String WavHdrFileMessage(const TWavHdrWalk& Walk, const String& FileName);
// An accepted file whose data chunk declares more than the file holds opens with what is
// there: the notice for it (a headline, the file, the size the header gives and what is
// there, each on a line of its own); "" when the data chunk fits.
String WavHdrShortDataMessage(const TWavHdrWalk& Walk, const String& FileName);

// Hints the reader gives the edit view and the two value labels, by branch.
struct TWavHdrHints {
  const char* EditPaintBox1;
  const char* LeftStaticText1;
  const char* RightStaticText1;
};
extern const TWavHdrHints kPcmHdrHints;
extern const TWavHdrHints kExtHdrHints;

// Status panels 0..8 as the reader leaves them: written while the header is parsed, so a
// refused header leaves them as far as the walk got; Set[i] tells whether panel i was written.
struct TWavHdrPanels {
  std::array<String, 9> Text;
  std::array<bool, 9> Set{};
};
TWavHdrPanels WavHdrStatusPanels(const TWavHdrWalk& Walk);

// " Dur: mm:ss.hh" (two digits at least each), the text of status panel 8.
String FormatDurationPanel(const TDuration& D);
