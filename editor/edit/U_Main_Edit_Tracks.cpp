// The track split: a chosen file cut into tracks at its silences, each offered for saving.
#include <memory>
#include <vector>

#include "EditCommand.h"
#include "FileOpsLaunch.h"
#include "FileOpsNames.h"
#include "FileOpsSilence.h"
#include "SysUtils.h"
#include "U_SplitTrack.h"

namespace {

// The entries as OK checks them; false (message shown) sends the dialog back.
bool TrackDialogAccepts(const TWavFileHdr& H, TSplitTrakDlg& D, std::int32_t& T, std::uint32_t& L) {
  // Shows the message and returns false, so the caller shows the dialog again.
  auto refuse = [](const String& Msg) {
    MessageDlg(Msg, mtError, {mbOK}, 0);
    return false;
  };
  Integer t = 0;
  if (!TryStrToInt(D.SilThValEdit->Text(), t)) return refuse("Numeric Input for Silence Required !");
  // Threshold bounds follow the bit depth; at 16 bits, 0 to 32767 is accepted and 40000 is
  // refused.
  if (H.BitsSample == 24) {
    if (t < 0 || t > 8388607) return refuse("Silence Threshold Out of Range! (0 - 8388607)");
  } else if (H.BitsSample == 16) {
    if (t < 0 || t > 32767) return refuse("Silence Out of Range! (0 - 32767)");
  } else if (t < 0 || t > 127) {
    return refuse("Silence Out of Range! (0 - 127)");
  }
  Int64 v64 = 0;
  if (!TryStrToInt64(D.SilTimeEdit->Text(), v64)) return refuse("Numeric Input for Length Required !");
  const auto v = static_cast<std::uint32_t>(static_cast<std::uint64_t>(v64));
  // Radio item 0 means the length is in milliseconds; otherwise it is in samples.
  const bool ms = D.SilTimeRGrp->ItemIndex() == 0;
  if (ms) {
    if (v < 1 || v > 10000) return refuse("Length Out of Range! (1 - 10000)");
  } else {
    // Up to ten seconds of frames; at 44100 Hz the maximum is 441000.
    const std::uint32_t max = H.SampleRate * 10u;
    if (v < 1 || v > max) return refuse("Silence Length Out of Range! (1 - " + UIntToStr(max) + ")");
  }
  T = t;
  // L is always in frames; 500 ms at 44100 Hz gives 500*44100/1000 = 22050.
  L = ms ? v * H.SampleRate / 1000u : v;
  return true;
}

// Blanks panels 0 and 4 to 7 and zeroes the sample, byte and duration panels.
void ResetTrackStatusBar(TMainForm& F) {
  TStatusPanels* p = F.StatusBar1->Panels();
  for (int i : {0, 4, 5, 6, 7}) p->Items(i)->SetText(" ");
  p->Items(1)->SetText("0 smpl");
  p->Items(2)->SetText("0 bytes");
  p->Items(8)->SetText(" Dur: 00:00.00");
}

}  // namespace

void TMainForm::SplitTracks1Click(TObject*) {
  // Stops playback and closes the open file; if it is still open afterwards, the command stops.
  if (gfWrkStreamOpen) {
    // The chosen file's header replaces the open file's model: nothing may still play it, and
    // the file must really be closed.
    StopSpeedButton1Click(this);
    Close1Click(this);
    if (gfWrkStreamOpen) return;
  }
  // Falls back to a plain pattern when the last opened file is gone.
  if (!FileExists(gfLastOpen)) gfLastOpen = "*.wav";
  OpenDialog1->SetFileName(gfLastOpen);
  if (!OpenDialog1->Execute()) return;
  const String path = OpenDialog1->FileName();
  if (UpperCase(ExtractFileExt(path)) != ".WAV") {
    MessageDlg("File Must be a valid WAV File (*.wav)....\n\rAborting.......", mtError, {mbOK}, 0);
    return;
  }
  // A negative result aborts the command; on success gfOrigHdr holds the chosen file's header,
  // which is copied into h next.
  if (GetFleHdrInfo(path) < 0) return;
  const TWavFileHdr h = gfOrigHdr;
  const std::uint64_t need = std::uint64_t{h.HdrSize} + h.DataSize;
  if (!FileOpsFits(*this, need)) {
    MessageBeep(0);
    MessageDlg("Not Enough Memory To Open SplitFile!\n\rAborting.........", mtInformation, {mbOK}, 0);
    return;
  }
  auto prog = std::make_unique<TFileOpsProg>(*this, "Creating Main Stream.....", "Please Wait.....");
  // Header and data chunk only: what follows the data never becomes samples.
  TMemoryStream main;
  try {
    TFileStream file(path, fmOpenRead);
    // The memory is left unfilled, then ReadBuffer fills exactly need bytes; a short read throws
    // EReadError.
    main.SetSizeUninitialized(static_cast<Int64>(need));
    file.ReadBuffer(main.Memory(), static_cast<Int64>(need));
  } catch (const EReadError&) {
    // The file never loaded: its header leaves the status bar as Cancel does, and the
    // error (the file and the reason) is shown as any other.
    ResetTrackStatusBar(*this);
    // Rethrown after the reset, so the error is still reported.
    throw;
  }
  prog->Hide();

  fileops::TSilenceParams p;
  {
    auto dlg = std::make_unique<TSplitTrakDlg>(this);
    dlg->SampleRate = h.SampleRate;
    dlg->BitsSample = h.BitsSample;
    dlg->RdType = h.ReadType;
    dlg->InitSuccessful = false;
    for (;;) {
      if (dlg->ShowModal() != mrOk) {
        ResetTrackStatusBar(*this);
        return;
      }
      // On success, the threshold and the minimum silence length in frames go straight into p.
      if (TrackDialogAccepts(h, *dlg, p.Threshold, p.MinFrames)) break;
    }
  }
  p.ReadType = h.ReadType;
  p.BlockAlign = h.BlockAlign;
  p.HdrSize = h.HdrSize;
  p.SampleRate = h.SampleRate;

  const auto* mem = static_cast<const std::uint8_t*>(main.Memory());
  prog->Stage("Scanning Main Stream.....", "Please Wait.....");
  // Called by ScanTracks for each track. Because b + BlockAlign - a bytes are saved, b is the
  // start of the track's last frame; a = 44, b = 440 and BlockAlign 4 save 400 bytes.
  auto writeSegment = [&](std::uint64_t a, std::uint64_t b, std::uint32_t k) {
    prog->Stage("Creating Split Stream.....");
    const std::uint64_t bytes = b + h.BlockAlign - a;
    // A segment that does not fit is refused and skipped, but scanning goes on.
    if (!FileOpsFits(*this, h.HdrSize + bytes)) {
      EditRefuse("Not Enough Memory To Create SplitFile Segment!\n\rAborting....");
    } else {
      std::vector<std::uint8_t> header(mem, mem + h.HdrSize);
      ApplySizePatch(header.data(), header.size(), h.HdrSize + bytes, h.HdrSize);
      prog->Hide();
      // The suggested name adds _Split_ and the track number before the extension.
      SaveDialog1->SetFileName(fileops::InsertBeforeWav(path, "_Split_" + std::to_string(k)));
      if (SaveDialog1->Execute()) {
        prog->Stage("Saving Split Stream.....");
        FileOpsSaved(SaveFileSafely(SaveDialog1->FileName(), {{header.data(), header.size()},
                                                              {mem + a, static_cast<std::size_t>(bytes)}}));
      }
    }
    // Returns the progress display to scanning, whether or not the segment was saved.
    prog->Stage("Scanning Main Stream.....");
  };
  const fileops::TScanOutcome out = fileops::ScanTracks(mem, need, p, writeSegment);
  // The progress window is closed before the final message.
  prog.reset();
  if (out.NoSilence) MessageDlg("No more Silence Found - nothing to do!", mtError, {mbOK}, 0);
  ResetTrackStatusBar(*this);
}
