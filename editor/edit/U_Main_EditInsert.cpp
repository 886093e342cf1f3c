// Insert a run of identical frames before the cursor, and truncate a 16-bit stereo file to
// whole CD sectors.
#include <array>
#include <cstring>
#include <memory>

#include "EditCommand.h"
#include "EditSamples.h"
#include "SysUtils.h"
#include "U_InsSmpl.h"

namespace {

// The same limits InsAsk applies per unit.
constexpr const char* kInsLengthText =
    "Length Out of range! (max = 1hr. @ 48k)\r\n\r\n1 to 172,800,000 samples or\r\n1 to 4,147,200,000 bytes "
    "or\r\n1 to 1,800,000 Milliseconds";

// The dialog until it is cancelled (false) or gives a value and a frame count.
bool InsAsk(TMainForm& F, Integer& Value, std::uint64_t& Frames) {
  const TWavFileHdr& h = F.gfOrigHdr;
  std::unique_ptr<TInsDlg1> dlg(new TInsDlg1(&F));
  // Limits the bar to the file's read type before the first show.
  dlg->ValTrkBr->SetMin(edit::MinValue(h.ReadType));
  dlg->ValTrkBr->SetMax(edit::MaxValue(h.ReadType));
  for (;;) {
    if (dlg->ShowModal() != mrOk) return false;
    // A non-number resets both the edit and the bar to 0 and asks again.
    if (!TryStrToInt(dlg->ValEdit->Text(), Value)) {
      EditRefuse("Numeric Input Required - Sample Value !");
      dlg->ValEdit->SetText("0");
      dlg->ValTrkBr->SetPosition(0);
      continue;
    }
    // Checked against the bit depth, apart from the bar's range; the text is left as typed for
    // correction.
    if (Value < edit::MinForBits(h.BitsSample) || Value > edit::MaxForBits(h.BitsSample)) {
      EditRefuse("Numeric Input Out of Range! ");
      continue;
    }
    Int64 len = 0;
    if (!TryStrToInt64(dlg->LenEdit->Text(), len)) {
      EditRefuse("Numeric Input Required - Length!");
      dlg->LenEdit->SetText("1");
      continue;
    }
    const int unit = dlg->InsTmeGrp1->ItemIndex();
    // Index 0 samples, 1 bytes, 2 milliseconds; any other index falls to the millisecond limit.
    const Int64 max = unit == 0 ? 172800000 : unit == 1 ? 4147200000LL : 1800000;
    if (len < 1 || len > max) {
      EditRefuse(kInsLengthText);
      dlg->LenEdit->SetText("1");
      continue;
    }
    const auto n = static_cast<std::uint64_t>(len);
    // Bytes divide down to whole frames: 4002 bytes with BlockAlign 4 give 1000 frames; 500 ms at
    // 48000 Hz give 24000 frames.
    Frames = unit == 0 ? n : unit == 1 ? n / h.BlockAlign : n * h.SampleRate / 1000;
    return true;
  }
}

// EditEndReset runs on every return once the reset is built.
struct TInsReset {
  TMainForm& F;
  ~TInsReset() { EditEndReset(F); }
};

}  // namespace

void TMainForm::InsertSampleData1Click(TObject*) {
  if (!gfWrkStreamOpen) return;
  Integer value = 0;
  std::uint64_t frames = 0;
  if (!InsAsk(*this, value, frames)) return;
  // Built only after the dialog is accepted, so a cancel runs no reset.
  TInsReset reset{*this};
  const std::uint64_t n = static_cast<std::uint64_t>(gWrkStream->Size());
  const std::uint64_t ba = gfOrigHdr.BlockAlign;
  // For example, a stream of 1,000,044 bytes gaining 24000 frames of BlockAlign 4 grows to
  // 1,096,044.
  const std::uint64_t m = n + frames * ba;
  // A wave file's sizes are 32-bit, so anything over 0xFFFFFFFF is refused before memory is
  // checked.
  if (m > 0xFFFFFFFFull) {
    MessageDlg(kTooLargeForWave, mtError, {mbOK}, 0);
    return;
  }
  if (!MemoryRuleAllows(m, "Not Enough Memory for Insert Operation!\n\rAborting...")) return;
  TEditAudioPause pause(*this);
  {
    TEditWait wait(*this, "Processing Insert Operation...", "Inserting Bytes.....");
    Screen->SetCursor(crHourGlass);
    // A start past the end clamps to the end, so the frames are appended.
    const std::uint64_t head = gfFrom < n ? gfFrom : n;
    // Opens a gap of m - n bytes at head for the new frames.
    EditShiftWorkStream(*this, head, static_cast<std::int64_t>(m - n));
    // Three bytes per channel for the most channels, the widest frame any read type needs.
    std::array<Byte, 3 * kMaxExtChannels> frame{};
    edit::BuildValueFrame(gfOrigHdr.ReadType, gfOrigHdr.NumChannels, value, frame.data());
    // Copies the one built frame into the gap frames times.
    edit::RepeatFrame(frame.data(), ba, frames, static_cast<Byte*>(gWrkStream->Memory()) + head);
    Screen->SetCursor(crDefault);
  }
  EditWorkStreamChanged(*this);
}

void TMainForm::TrunCDRSect1Click(TObject*) {
  if (!gfWrkStreamOpen) return;
  if (gfOrigHdr.ReadType != S16) {
    MessageDlg("This effect only valid for 16bit stereo !", mtError, {mbOK}, 0);
    return;
  }
  // 2352 bytes is one audio CD sector: DataSize 10000 leaves r = 10000 - 4 * 2352 = 592.
  const Cardinal r = gfOrigHdr.DataSize % 2352;
  if (r == 0) {
    MessageDlg("Already on Boundry - Nothing to Do !!!", mtError, {mbOK}, 0);
    return;
  }
  if ((gfOrigHdr.DataSize - r) % 2352 != 0) {
    MessageDlg("Modulo Error, Effect Aborted !", mtError, {mbOK}, 0);
    return;
  }
  if (MessageDlg(IntToStr(r) + " bytes will be truncated. " + "\n\r\n\r" + "Proceed ??", mtConfirmation,
                 {mbYes, mbNo}, 34) != mrYes) {
    return;
  }
  {
    TEditAudioPause pause(*this);
    const Int64 size = gWrkStream->Size() - r;
    gWrkStream->SetSize(size);
    const auto total = static_cast<std::uint64_t>(size);
    // Rewrites the header's size fields for the new total; the re-read below then gives the
    // reduced DataSize.
    ApplySizePatch(static_cast<Byte*>(gWrkStream->Memory()), static_cast<std::size_t>(total), total,
                   gfOrigHdr.HdrSize);
    GetWrkStreamHdrInfo();
    // A cursor or selection in the removed tail comes back inside the file.
    const Cardinal frames = gfOrigHdr.DataSize / gfOrigHdr.BlockAlign;
    if (gfCursorPos > frames) {
      // With no frames left the cursor stays at 1.
      gfCursorPos = frames > 0 ? frames : 1;
      PosEdit1->SetText(IntToStr(gfCursorPos));
    }
    // The range start follows the clamped cursor, in bytes from the stream start.
    gfFrom = gfOrigHdr.HdrSize + (gfCursorPos - 1) * gfOrigHdr.BlockAlign;
    // Frames from the cursor to the end: 2352 frames with the cursor at 2000 leave 353.
    const Cardinal room = frames - (gfCursorPos - 1);
    if (gfSelectedLength > room) {
      gfSelectedLength = room;
      SizeEdit2->SetText(IntToStr(gfSelectedLength));
    }
    // Keeps the range end no further than the new stream size.
    if (gfTo > size) gfTo = static_cast<Cardinal>(size);
  }
  GetWaveImageData();
  SetScrollbarMax();
  UpdateWaveDisplay();
  UpdateEditDisplay();
  EditMarkModified(*this);
}
