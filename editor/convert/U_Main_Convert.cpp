// The launchers of format conversion and surround synthesis on the main window, and the
// conversion's size estimate.
#include <sys/stat.h>

#include <memory>

#include "Dialogs.h"
#include "SysUtils.h"
#include "U_Cnvrt.h"
#include "U_CnvrtThread.h"
#include "U_FileProg.h"
#include "U_Main.h"
#include "U_Main_Save.h"
#include "U_SynthEXTDlg.h"
#include "U_Wait.h"

namespace {

// Playback stops and the main window's output closes: the worker is the working stream's
// only reader until it has finished.
void CnvStopAndCloseOutput(TMainForm& F) {
  const String Mode = F.WavModeTxt1->Caption();
  if (Mode == "PLAYING" || Mode == "PAUSED") F.StopSpeedButton1Click(nullptr);
  F.CloseAudioOut();
}

struct TFileStamp {
  bool Exists = false;
  ino_t Ino = 0;
  dev_t Dev = 0;
  bool operator==(const TFileStamp&) const = default;
};
TFileStamp FileStampOf(const String& Name) {
  struct stat st {};
  if (Name.empty() || stat(Name.c_str(), &st) != 0) return {};
  return {true, st.st_ino, st.st_dev};
}

const char* const kStereolizeQuestion =
    "The Stereolize Effect can provide better results\n\rfor this format conversion.\n\r\n\rDo you wish to "
    "cancel "
    "this format conversion ?";

}  // namespace

UInt64 TMainForm::CalcFileSize(DWORD NewSampleRate, Word, Word, Word NewBlockAlign) {
  return CnvrtEstimate(gfOrigHdr, NewSampleRate, NewBlockAlign);
}

void TMainForm::Cnvrt1Click(TObject*) {
  if (!gfWrkStreamOpen) return;
  std::array<Byte, kMaxExtChannels> map{};
  Word tag, chans, bits, valid, align;
  DWORD rate, avg, mask;
  {
    auto dlg = std::make_unique<TCnvrtDlg>(this, &gfOrigHdr, &gfExtChanArray, ExtractFileName(gfWavFileName));
    if (dlg->ShowModal() != mrOk) return;
    map = dlg->OutSrcArray;
    tag = dlg->NewFormatTag;
    chans = dlg->NewNumChannels;
    rate = dlg->NewSampleRate;
    avg = dlg->NewAvgBytes;
    align = dlg->NewBlockAlign;
    bits = dlg->NewBitsSample;
    valid = dlg->NewValidBitsPerSample;
    mask = dlg->NewChannelMask;
  }
  bool change = false;
  for (std::size_t j = 0; j < map.size(); ++j)
    if (map[j] != 0 && map[j] != j + 1) change = true;
  const bool chFmt = tag != gfOrigHdr.FormatTag, chRate = rate != gfOrigHdr.SampleRate,
             chBits = bits != gfOrigHdr.BitsSample, chChans = chans != gfOrigHdr.NumChannels;
  change = change || chFmt || chRate || chBits || chChans;
  if (tag == kWaveFormatExtensible && gfOrigHdr.FormatTag == kWaveFormatExtensible &&
      mask != gfOrigExtHdr.ChanMask)
    change = true;
  bool useLeft = false, useRight = false;
  if (tag == kWaveFormatPcm && gfOrigHdr.FormatTag == kWaveFormatPcm && chChans && map[0] > 20) {
    useLeft = map[0] == kMonoFromLeft || map[0] == kMonoFromBoth;
    useRight = map[0] == kMonoFromRight || map[0] == kMonoFromBoth;
  }
  if (!change) {
    MessageBeep(0);
    MessageDlg("Nothing to Change !!", mtError, {mbOK}, 0);
    return;
  }
  if (gfOrigHdr.SampleRate == 44100 && gfOrigHdr.BitsSample == 16 && gfOrigHdr.NumChannels == 1 &&
      tag == kWaveFormatPcm && rate == 44100 && bits == 16 && chans == 2 &&
      MessageDlg(kStereolizeQuestion, mtConfirmation, {mbYes, mbNo}, 0) == mrYes)
    return;
  const UInt64 est = CalcFileSize(rate, chans, bits, align);
  if (est > 0xFFFFFFFFull) {
    // A 32-bit header cannot describe it: refused before anything is built.
    MessageDlg(kTooLargeForWave, mtError, {mbOK}, 0);
    return;
  }
  if (!MemoryRuleAllows(est, "Not Enough Memory To Create Conversion Stream!\n\rAborting...")) return;
  CnvStopAndCloseOutput(*this);

  auto wait = std::make_unique<TWaitDlg1>(this);
  wait->SetCaption("Converting File...");
  wait->ClipPnl1->SetVisible(false);
  wait->WaitText1->SetCaption("Processing Sample:");
  wait->WaitText2->SetCaption("Please Wait...");
  wait->Show();
  wait->Repaint();
  auto th =
      std::make_unique<TCnvrtThread>(est, tag, rate, bits, valid, chans, align, avg, mask, wait->WaitText3);
  if (th->thCnvrtErr == 0) {
    th->thNewOutSrcArray = map;
    th->thInpStream = gWrkStream;
    th->thgfOrigHdr_HdrSize = gfOrigHdr.HdrSize;
    th->thgfOrigHdr_SampleRate = gfOrigHdr.SampleRate;
    th->thgfOrigHdr_NumChannels = gfOrigHdr.NumChannels;
    th->thgfOrigHdr_BlockAlign = gfOrigHdr.BlockAlign;
    th->thgfOrigHdr_DataSize = gfOrigHdr.DataSize;
    th->thReadType = gfOrigHdr.ReadType;
    th->thChangeFormatTag = chFmt;
    th->thChangeSampleRate = chRate;
    th->thChangeBitsSample = chBits;
    th->thChangeNumChannels = chChans;
    th->thUseLeft = useLeft;
    th->thUseRight = useRight;
    th->Resume();
    th->WaitFor();
    wait->Hide();
  }
  if (th->thCnvrtErr != 0) {
    // No stream, or one that could not be completed: nothing is offered for saving.
    wait->Hide();
    MessageDlg("Stream Creation Error - Exiting!", mtError, {mbOK}, 0);
    th.reset();
    wait.reset();
    OpenAudioOut();
    return;
  }
  // A refused or failed save keeps the converted stream and offers the dialog again.
  const String saved = SaveOfferingAgain(
      "File Save Error!!",
      [this](String& Name) {
        if (!SaveDialog1->Execute()) return false;
        Name = SaveDialog1->FileName();
        return true;
      },
      [&](const String& Name) {
        auto prog = std::make_unique<TFileProg>(this);
        prog->SetCaption("Saving Selected Data....");
        prog->StaticText1->SetCaption("Saving Stream Data...Please Wait...");
        prog->ProgressBar1->SetMin(0);
        prog->ProgressBar1->SetMax(100);
        prog->ProgressBar1->SetStep(10);
        prog->ProgressBar1->SetVisible(false);
        prog->Show();
        prog->Repaint();
        const TSaveOutcome out =
            SaveFileSafely(Name, {{th->CnvrtStream->Memory(), static_cast<std::size_t>(th->CnvrtStream->Size())}});
        return out.Kind == TSaveOutcome::Ok ? String() : out.Error;
      });
  th.reset();
  wait.reset();
  OpenAudioOut();
  if (!saved.empty() &&
      MessageDlg("Do You Wish To Open The New File ?", mtConfirmation, {mbYes, mbNo}, 0) == mrYes) {
    Close1Click(this);
    gfLastOpen = saved;
    Open1Click(this);
  }
}

void TMainForm::SynthEXT1Click(TObject*) {
  TSynthWavFileHdr h;
  h.HdrSize = gfOrigHdr.HdrSize;
  h.FormatTag = gfOrigHdr.FormatTag;
  h.NumChannels = gfOrigHdr.NumChannels;
  h.SampleRate = gfOrigHdr.SampleRate;
  h.AvgBytes = gfOrigHdr.AvgBytes;
  h.BlockAlign = gfOrigHdr.BlockAlign;
  h.BitsSample = gfOrigHdr.BitsSample;
  h.DataSize = gfOrigHdr.DataSize;
  h.ReadType = gfOrigHdr.ReadType;
  // What the least run of this file makes and holds (the dialog checks the run chosen again
  // before any work): refused here, the working file stays open as it is. The wave format's
  // limit first: no amount of memory lifts it.
  if (!TSynthEXTDlg::WaveHolds(TSynthEXTDlg::LeastOutputSize(h))) return;
  Cardinal phys = 0;
  GetMemStatus(phys);
  if (!TSynthEXTDlg::MemoryAllows(TSynthEXTDlg::LeastMemoryNeed(h), phys)) return;
  auto dlg = std::make_unique<TSynthEXTDlg>(this);
  dlg->OrgFleName = gfWavFileName;
  dlg->OrgHdr = h;
  dlg->DfltTmpDir = gfDfltTmpDir;

  // When the Save As that closing offers writes another name, the synthesis reads that file,
  // so the saved edits reach it. The save replaces its target by a new file, so a changed
  // name or a new inode in the save dialog's file tells that it ran.
  const bool modified = gfModified;
  const String before = SaveDialog1->FileName();
  const TFileStamp stamp = FileStampOf(before);
  Close1Click(this);
  if (modified && !gfWrkStreamOpen) {
    const String saved = SaveDialog1->FileName();
    if (saved != before || !(FileStampOf(saved) == stamp)) dlg->OrgFleName = saved;
  }
  // The main window comes back however the dialog ends.
  struct TShowAgain {
    TMainForm& F;
    ~TShowAgain() {
      F.SetVisible(true);
      F.SetEnabled(true);
    }
  } showAgain{*this};
  SetEnabled(false);
  SetVisible(false);
  dlg->ShowModal();
}
