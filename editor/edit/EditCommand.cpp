/*
 * Helpers the editing commands use around a change to the main window's working stream.
 * TEditAudioPause stops playback and closes the output on construction and reopens it on
 * destruction. TEditWait shows the progress window for its lifetime. A command builds a stream
 * with EditNewStream and installs it with EditReplaceWorkStream, or edits in place with
 * EditShiftWorkStream and then EditWorkStreamChanged; both paths mark the file modified.
 * EditEndReset or EditRepaint then brings the views up to date.
 */
#include "EditCommand.h"

#include <cstring>

#include "SysUtils.h"

bool EditIsPlaying(TMainForm& F) {
  // The mode caption is checked as well as the four flags.
  return F.gfOutActive || F.gfWavActive || F.gfDSPlaying || F.gfPaused ||
         F.WavModeTxt1->Caption() == "PLAYING";
}

TEditAudioPause::TEditAudioPause(TMainForm& Form)
    : F(Form), FWasOpen(Form.gfWavOutDeviceOpen || Form.gfDSDeviceOpen) {
  // Playback is stopped before the device is closed.
  if (EditIsPlaying(F)) F.StopSpeedButton1Click(&F);
  if (FWasOpen) F.CloseAudioOut();
}

TEditAudioPause::~TEditAudioPause() {
  // The output is not reopened when the working stream was closed meanwhile.
  if (FWasOpen && F.gfWrkStreamOpen) F.OpenAudioOut();
}

TEditWait::TEditWait(TMainForm& Form, const String& Caption, const String& Text1, bool Compact) {
  Dlg = new TWaitDlg1(&Form);
  Dlg->ClipPnl1->SetVisible(false);
  // The compact window is 106 pixels high and hides and disables the third text line.
  if (Compact) {
    Dlg->SetHeight(106);
    Dlg->WaitText3->SetVisible(false);
    Dlg->WaitText3->SetEnabled(false);
  }
  Dlg->SetCaption(Caption);
  Dlg->WaitText1->SetCaption(Text1);
  Dlg->WaitText2->SetCaption("Please Wait...");
  Dlg->Show();
  Dlg->Repaint();
}

TEditWait::~TEditWait() { delete Dlg; }

void TEditWait::SetText1(const String& Text) {
  Dlg->WaitText1->SetCaption(Text);
  Dlg->WaitText1->Repaint();
}

void EditMarkModified(TMainForm& F) {
  F.gfModified = true;
  F.Undo1->SetEnabled(true);
  F.StatusBar1->Panels()->Items(0)->SetText("Modified");
}

void EditEndReset(TMainForm& F) {
  F.gfSmplSelected = false;
  F.gfCursorPos = 1;
  F.gfFrom = F.gfOrigHdr.HdrSize;
  F.gfSelectedLength = 0;
  F.PosEdit1->SetText("1");
  F.SizeEdit2->SetText("0");
  // Without a working stream only the fields and the two edits are reset.
  if (!F.gfWrkStreamOpen) return;
  F.GetWrkStreamHdrInfo();
  // gfFrom is set again because reading the header again can change HdrSize.
  F.gfFrom = F.gfOrigHdr.HdrSize;
  F.GetWaveImageData();
  F.SetScrollbarMax();
  F.UpdateWaveDisplay();
  F.UpdateEditDisplay();
}

std::unique_ptr<TMemoryStream> EditNewStream(std::uint64_t Size) {
  auto s = std::make_unique<TMemoryStream>();
  // The contents are left uninitialised; the caller must write every byte.
  s->SetSizeUninitialized(static_cast<Int64>(Size));
  s->SetPosition(0);
  return s;
}

void EditReplaceWorkStream(TMainForm& F, std::unique_ptr<TMemoryStream> Built) {
  // The old stream is freed before ownership of the built one is taken.
  delete F.gWrkStream;
  F.gWrkStream = Built.release();
  EditWorkStreamChanged(F);
}

void EditWorkStreamChanged(TMainForm& F) {
  const auto m = static_cast<std::uint64_t>(F.gWrkStream->Size());
  // The size fields are patched from the stream's current length m.
  ApplySizePatch(static_cast<Byte*>(F.gWrkStream->Memory()), static_cast<std::size_t>(m), m,
                 F.gfOrigHdr.HdrSize);
  F.gWrkStream->SetPosition(0);
  EditMarkModified(F);
}

void EditShiftWorkStream(TMainForm& F, std::uint64_t At, std::int64_t Shift) {
  TMemoryStream& s = *F.gWrkStream;
  const auto n = static_cast<std::uint64_t>(s.Size());
  if (Shift == 0) return;
  // Growing resizes first so the memory can hold the moved tail, then shifts the n - At bytes from
  // At upward.
  if (Shift > 0) {
    s.SetSizeUninitialized(static_cast<Int64>(n + static_cast<std::uint64_t>(Shift)));
    Byte* mem = static_cast<Byte*>(s.Memory());
    std::memmove(mem + At + static_cast<std::uint64_t>(Shift), mem + At, n - At);
    return;
  }
  const auto cut = static_cast<std::uint64_t>(-Shift);
  Byte* mem = static_cast<Byte*>(s.Memory());
  // Shrinking moves the tail down before cutting, so no byte of the tail is lost. Example: n 300,
  // At 100, Shift -20 moves bytes 100..299 to 80..279 and leaves 280 bytes.
  std::memmove(mem + At - cut, mem + At, n - At);
  s.SetSize(static_cast<Int64>(n - cut));
}

void EditRepaint(TMainForm& F) {
  F.GetWaveImageData();
  F.UpdateWaveDisplay();
  F.UpdateEditDisplay();
}

namespace {
std::function<TMemoryStream*()>& ClipFactory() {
  // A function-local static, so the factory exists before its first use; while it is empty a plain
  // TMemoryStream is made.
  static std::function<TMemoryStream*()> factory;
  return factory;
}
}  // namespace

TMemoryStream* NewClipBoardStream() { return ClipFactory() ? ClipFactory()() : new TMemoryStream(); }

void SetClipBoardStreamFactoryForTests(std::function<TMemoryStream*()> Factory) {
  ClipFactory() = std::move(Factory);
}

std::uint64_t EditRangeFrames(TMainForm& F) {
  const std::uint64_t size = static_cast<std::uint64_t>(F.gWrkStream->Size());
  const std::uint64_t ba = F.gfOrigHdr.BlockAlign;
  // Zero when BlockAlign is 0 or gfFrom is at or past the end.
  if (ba == 0 || F.gfFrom >= size) return 0;
  const std::uint64_t room = (size - F.gfFrom) / ba;
  // Example: size 1044, gfFrom 44, BlockAlign 4 gives room 250, so a selection of 300 frames
  // yields 250.
  return F.gfSelectedLength < room ? F.gfSelectedLength : room;
}

void EditRefuse(const String& Text) {
  MessageBeep(0);
  MessageDlg(Text, mtError, {mbOK}, 0);
}
