// The hiss window's segment playback: the reusable wave-output queue over the marked segment,
// filled up to StopPoint, and the popup menu that offers it.
#include <algorithm>

#include "Dialogs.h"
#include "SysUtils.h"
#include "U_HissFltr.h"

namespace {

// Two of the shared queue's failures, in this window's own words.
String HissPlayText(const String& Text) {
  // Only these two texts are reworded. Any other message passes through unchanged.
  if (Text == "Could not lock header memory") return "Could not lock header memory for playing";
  if (Text == "Wav Out Write Error") return "Audio write error";
  return Text;
}

}  // namespace

bool THissFlter::OpenSegmentOutput() {
  TWaveOutQueue& q = *FQueue;
  // Rates up to 44100 bytes per second, such as 22050 Hz 16-bit mono, get 8192-byte buffers.
  // Faster ones, such as 44100 Hz mono at 88200, get 16384.
  gfWavBuffSize = InpHdr.AvgBytes < 44101 ? 8192 : 16384;
  // Each fill reads from InpStream's current position up to StopPoint. Returning 0 at or past
  // StopPoint is what lets the queue run dry at the segment's end.
  q.OnFill = [this](char* Buff, Integer Max) -> Integer {
    const Int64 Pos = InpStream->Position();
    Int64 n = std::min<Int64>(Max, static_cast<Int64>(StopPoint) - Pos);
    if (n <= 0) return 0;
    return static_cast<Integer>(InpStream->Read(Buff, n));
  };
  // The queue running dry is the normal end of a segment, and PlayingEnded resets the play state.
  q.OnRanDry = [this] { PlayingEnded(); };
  q.OnWriteFailed = [this] { FQueue->CloseAudioOut(); };
  q.OnError = [](const String& Text) { MessageDlg(HissPlayText(Text), mtError, {mbOK}, 0); };
  WAVEFORMATEX Fmt{};
  Fmt.wFormatTag = WAVE_FORMAT_PCM;
  Fmt.nChannels = static_cast<WORD>(InpHdr.NumChannels);
  Fmt.nSamplesPerSec = static_cast<DWORD>(InpHdr.SampleRate);
  Fmt.nAvgBytesPerSec = static_cast<DWORD>(InpHdr.AvgBytes);
  Fmt.nBlockAlign = static_cast<WORD>(InpHdr.BlockAlign);
  Fmt.wBitsPerSample = static_cast<WORD>(InpHdr.BitsSample);
  return q.OpenAudioOut(&Fmt, Handle(), "Can NOT open Wave Device -", "prepare header error -") ==
         TWaveOutQueue::TOpenResult::Opened;
}

void THissFlter::CloseSegmentOutput() {
  if (!gfWavOutDeviceOpen) return;
  // Playback is stopped before the device is closed.
  if (Playing) StopPlayClick(nullptr);
  FQueue->CloseAudioOut();
  Playing = false;
}

void THissFlter::PlayingEnded() {
  // Resets the queue's shared buffer index and continuation flag and hides Stop, so the play items
  // can be offered again on the next popup.
  gfWavBufIdx = 0;
  gfContOutProc = false;
  StopPlay->SetVisible(false);
  StopPlay->SetEnabled(false);
  Playing = false;
}

void THissFlter::ShowPlayItems(bool Left) {
  TMenuItem* Items[3] = {PlaySeg1, PlaySeg2, PlaySeg3};
  const char* const Colour[3] = {"1 - Violet", "2 - Blue", "3 - Yellow"};
  const THissSegments& s = Marks.Seg[Left ? 0 : 1];
  for (int k = 0; k < 3; ++k) {
    const bool Has = !s.Empty(k);
    Items[k]->SetCaption(Has ? String("Play ") + (Left ? "Left" : "Right") + " Segment " + Colour[k]
                             : String("Play Segment ") + Colour[k]);
    Items[k]->SetVisible(Has);
    Items[k]->SetEnabled(Has);
  }
}

void THissFlter::LHissPntBx1ContextPopup(TObject*, TPoint, bool&) {
  // While playing, the menu keeps Stop as its only item. In the print stage the items are not
  // refreshed.
  if (Playing || !DrawWaveForm) return;
  Marks.UseLeft = true;
  ShowPlayItems(true);
}

void THissFlter::RHissPntBx1ContextPopup(TObject*, TPoint, bool&) {
  if (Playing || !DrawWaveForm) return;
  Marks.UseLeft = false;
  ShowPlayItems(false);
}

void THissFlter::PlaySegClick(int Seg) {
  if (!gfWavOutDeviceOpen) return;
  const THissSegments& s = Marks.Seg[Marks.UseLeft ? 0 : 1];
  // Frame indices become byte offsets. With HdrSize 44, BlockAlign 4 and Start 1000, the position
  // is 4044, and StopPoint is computed the same way.
  InpStream->SetPosition(InpHdr.HdrSize + s.Start[Seg] * InpHdr.BlockAlign);
  StopPoint = static_cast<Cardinal>(s.Stop[Seg] * InpHdr.BlockAlign + InpHdr.HdrSize);
  switch (FQueue->Start()) {
    case TWaveOutQueue::TStartResult::NoData:
      FQueue->CloseAudioOut();
      MessageDlg("No filled buffers", mtError, {mbOK}, 0);
      return;
    case TWaveOutQueue::TStartResult::WriteFailed:
      FQueue->CloseAudioOut();
      return;
    case TWaveOutQueue::TStartResult::Started:
      break;
  }
  Playing = true;
  StopPlay->SetVisible(true);
  StopPlay->SetEnabled(true);
  // The play items are hidden until playback ends, so only one segment plays at a time.
  for (TMenuItem* m : {PlaySeg1, PlaySeg2, PlaySeg3}) {
    m->SetVisible(false);
    m->SetEnabled(false);
  }
}

void THissFlter::StopPlayClick(TObject*) {
  // A false result from Stop leaves Playing and the Stop item as they were.
  if (!FQueue->Stop()) return;
  gfContOutProc = false;
  StopPlay->SetVisible(false);
  StopPlay->SetEnabled(false);
  Playing = false;
}
