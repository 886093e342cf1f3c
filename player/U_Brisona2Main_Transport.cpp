// The playlist transport (Prev, Play, Pause, Stop, Next, each with its menu item) and the
// mouse on the playlist box.
#include "U_Brisona2Main.h"

void TMainForm1::SetPlaylistTransport(bool Prev, bool Play_, bool Pause, bool Stop, bool Next) {
  PlyLstPrvBitBtn1->SetEnabled(Prev);
  PlayListPrev1->SetEnabled(Prev);
  PlyLstPlyBitBtn1->SetEnabled(Play_);
  PlayListPlay1->SetEnabled(Play_);
  PlyLstPseBitBtn1->SetEnabled(Pause);
  PlayListPause1->SetEnabled(Pause);
  PlyLstStpBitBtn1->SetEnabled(Stop);
  PlayListStop1->SetEnabled(Stop);
  PlyLstNxtBitBtn1->SetEnabled(Next);
  PlayListNext1->SetEnabled(Next);
}

void TMainForm1::ApplyPrevNextRule() {
  const int line = PlyLstItmLstBx1->ItemIndex();
  const int count = PlyLstItmLstBx1->Count();
  const bool prev = line > 0;
  const bool next = line >= 0 && line < count - 1;
  PlyLstPrvBitBtn1->SetEnabled(prev);
  PlayListPrev1->SetEnabled(prev);
  PlyLstNxtBitBtn1->SetEnabled(next);
  PlayListNext1->SetEnabled(next);
}

namespace {

// The commands that stay off while the list is in charge of the file.
void TransportFileCommandsOff(TMainForm1* F) {
  for (TSpeedButton* b : {F->OpenSpdBtn1, F->CloseSpdBtn1, F->DecSpdBtn1, F->EncSpdBtn1})
    b->SetEnabled(false);
  for (TMenuItem* m : {F->OpenMp31, F->FileInfo1, F->TagInfo1, F->CloseMp31, F->DecodetoFile1})
    m->SetEnabled(false);
}

}  // namespace

void TMainForm1::PlyLstPlyBitBtn1Click(TObject*) {
  if (IsPaused) {
    Queue.Restart();
    PlyLstPlyBitBtn1->SetEnabled(false);
    PlayListPlay1->SetEnabled(false);
    PlyLstPseBitBtn1->SetEnabled(true);
    PlayListPause1->SetEnabled(true);
    IsPaused = false;
    return;
  }
  if (!IsOpen) {
    const int rec = SelectedRecord();
    if (rec < 0) return;
    MP3PlayerFileName = PlayLstDat[static_cast<std::size_t>(rec)].Location;
    OpenListEntry(false);
  }
  PlayTheList = true;
  PlayBitBtn1Click(nullptr);
  if (!PlayTheList) return;  // the entry could not be played: the list has stopped
  PlyLstPlyBitBtn1->SetEnabled(false);
  PlayListPlay1->SetEnabled(false);
  PlyLstPseBitBtn1->SetEnabled(true);
  PlayListPause1->SetEnabled(true);
  PlyLstStpBitBtn1->SetEnabled(true);
  PlayListStop1->SetEnabled(true);
  PlyLstCloseSpdBtn1->SetEnabled(false);
  ClosePlaylist1->SetEnabled(false);
  TransportFileCommandsOff(this);
  ApplyPrevNextRule();
}

void TMainForm1::PlyLstStpBitBtn1Click(TObject*) {
  PlayTheList = false;
  StopBitBtn1Click(nullptr);
  CloseSpdBtn1Click(nullptr);
  PlyLstPlyBitBtn1->SetEnabled(true);
  PlayListPlay1->SetEnabled(true);
  PlyLstPseBitBtn1->SetEnabled(false);
  PlayListPause1->SetEnabled(false);
  PlyLstStpBitBtn1->SetEnabled(false);
  PlayListStop1->SetEnabled(false);
  PlyLstCloseSpdBtn1->SetEnabled(true);
  ClosePlaylist1->SetEnabled(true);
  TransportFileCommandsOff(this);
  ApplyPrevNextRule();
}

void TMainForm1::PlyLstPseBitBtn1Click(TObject*) {
  if (!IsPaused && PlayActive()) {
    Queue.Pause();
    IsPaused = true;
  }
  PlyLstPlyBitBtn1->SetEnabled(true);
  PlayListPlay1->SetEnabled(true);
  PlyLstPseBitBtn1->SetEnabled(false);
  PlayListPause1->SetEnabled(false);
}

// Opens the entry named in MP3PlayerFileName. One that does not open (its file gone, not an
// MP3) has shown its message; the list goes on with the entry after it (before it when
// stepping back). False when none is left to try.
bool TMainForm1::OpenListEntry(bool Back) {
  for (;;) {
    NeedOpenDlg = false;
    OpenSpdBtn1Click(nullptr);
    if (IsOpen) return true;
    const int line = PlyLstItmLstBx1->ItemIndex();
    const int next = Back ? line - 1 : line + 1;
    if (line < 0 || next < 0 || next >= PlyLstItmLstBx1->Count()) return false;
    PlyLstItmLstBx1->SetItemIndex(next);
    ApplyPrevNextRule();
    const int rec = SelectedRecord();
    if (rec < 0) return false;
    MP3PlayerFileName = PlayLstDat[static_cast<std::size_t>(rec)].Location;
  }
}

void TMainForm1::PlyLstNxtBitBtn1Click(TObject*) {
  if (PlayActive()) {
    StopBitBtn1Click(nullptr);
    return;
  }
  if (IsOpen) CloseSpdBtn1Click(nullptr);
  const int line = PlyLstItmLstBx1->ItemIndex();
  if (line >= 0 && line < PlyLstItmLstBx1->Count() - 1) {
    PlyLstItmLstBx1->SetItemIndex(line + 1);
    ApplyPrevNextRule();
    const int rec = SelectedRecord();
    MP3PlayerFileName = rec >= 0 ? PlayLstDat[static_cast<std::size_t>(rec)].Location : String();
  } else {
    MP3PlayerFileName.clear();
  }
}

void TMainForm1::PlyLstPrvBitBtn1Click(TObject*) {
  const int line = PlyLstItmLstBx1->ItemIndex();
  if (line <= 0) return;
  if (PlayActive()) {
    StopBitBtn1Click(nullptr);
    DoPrev = true;
    return;
  }
  if (IsOpen) CloseSpdBtn1Click(nullptr);
  PlyLstItmLstBx1->SetItemIndex(line - 1);
  ApplyPrevNextRule();
  const int rec = SelectedRecord();
  MP3PlayerFileName = rec >= 0 ? PlayLstDat[static_cast<std::size_t>(rec)].Location : String();
}

void TMainForm1::PlyLstItmLstBx1MouseDown(TObject*, TMouseButton Button, TShiftState Shift, int, int) {
  // A double click plays its entry once: the second press would stop the entry its first
  // click started and its release would start it again.
  ListDoublePress = Button == mbLeft && Shift.Contains(ssDouble);
  if (ListDoublePress || PlyLstItmLstBx1->Count() == 0 || Button != mbLeft || !PlayActive()) return;
  StopBitBtn1Click(nullptr);
  PlayTheList = false;
  WasPlaying = true;
}

void TMainForm1::PlyLstItmLstBx1MouseUp(TObject*, TMouseButton Button, TShiftState, int, int) {
  if (Button == mbLeft && ListDoublePress) {
    ListDoublePress = false;
    return;
  }
  if (PlyLstItmLstBx1->Count() == 0 || Button != mbLeft) return;
  const int rec = SelectedRecord();
  ApplyPrevNextRule();
  if (rec < 0) return;
  if (IsOpen) CloseSpdBtn1Click(nullptr);
  MP3PlayerFileName = PlayLstDat[static_cast<std::size_t>(rec)].Location;
  NeedOpenDlg = false;
  if (WasPlaying) {
    OpenSpdBtn1Click(nullptr);
    PlyLstPlyBitBtn1->SetEnabled(false);
    PlayListPlay1->SetEnabled(false);
    PlyLstPseBitBtn1->SetEnabled(true);
    PlayListPause1->SetEnabled(true);
    WasPlaying = false;
    PlayBitBtn1Click(nullptr);
  }
}
