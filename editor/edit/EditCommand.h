// What the editing commands on the main window share: stopping playback before the working
// stream changes, the progress window, the modified mark and the end-of-edit reset.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "U_Main.h"
#include "U_Wait.h"

// Playback runs or is paused on either output.
bool EditIsPlaying(TMainForm& F);

// Stops playback and closes the audio output before the working stream changes (nothing may
// read the stream while it is replaced); reopens the output afterwards when it was open and a
// file still is.
class TEditAudioPause {
 public:
  explicit TEditAudioPause(TMainForm& Form);
  ~TEditAudioPause();
  TEditAudioPause(const TEditAudioPause&) = delete;
  TEditAudioPause& operator=(const TEditAudioPause&) = delete;

 private:
  TMainForm& F;
  bool FWasOpen;
};

// The progress window around one piece of copying: created with the main window as owner,
// shown and repainted; freed with this object on every path.
class TEditWait {
 public:
  TEditWait(TMainForm& Form, const String& Caption, const String& Text1, bool Compact = false);
  ~TEditWait();
  TEditWait(const TEditWait&) = delete;
  TEditWait& operator=(const TEditWait&) = delete;
  TWaitDlg1* Dlg;
  void SetText1(const String& Text);
};

// gfModified, Undo1 enabled, "Modified" in status panel 0.
void EditMarkModified(TMainForm& F);
// Nothing selected, cursor at frame 1, gfFrom at the first frame, the header read again and
// both views rebuilt.
void EditEndReset(TMainForm& F);
// A new stream of Size bytes (contents left to the caller), positioned at 0.
std::unique_ptr<TMemoryStream> EditNewStream(std::uint64_t Size);
// Patches the sizes of the built file and makes it the working stream (a swap, not a copy);
// marks the file modified.
void EditReplaceWorkStream(TMainForm& F, std::unique_ptr<TMemoryStream> Built);
// The working stream changed in place: sizes patched, position 0, the file marked modified.
void EditWorkStreamChanged(TMainForm& F);
// Moves the working stream's bytes from At on by Shift bytes (negative: towards the start,
// the bytes before At + Shift dropped) and resizes it, so that commands that add or remove a
// stretch change the file where it is instead of building a second one. Growing, the stretch
// [At, At + Shift) is left to the caller; nothing changes when memory runs out
// (EOutOfMemory).
void EditShiftWorkStream(TMainForm& F, std::uint64_t At, std::int64_t Shift);
// Paste of the internal clipboard at From (the cut/copy/paste/delete engine's third command).
bool EditPasteClipBoard(TMainForm& F, std::uint64_t From);

// Rebuilds and repaints both views after an in-place change.
void EditRepaint(TMainForm& F);

// The clipboard's new stream; tests replace it (a stream that takes fewer bytes).
TMemoryStream* NewClipBoardStream();
void SetClipBoardStreamFactoryForTests(std::function<TMemoryStream*()> Factory);

// Frames of the selection that lie inside the working stream (the whole selection when it
// is sound).
std::uint64_t EditRangeFrames(TMainForm& F);
// Error box after a beep.
void EditRefuse(const String& Text);
