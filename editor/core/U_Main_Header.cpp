// The header readers of the main window: the widget-free chunk walk applied to the status
// bar, hints, output route and header model, and the choice of the displayed channels.
#include <vector>

#include "SampleCodec.h"
#include "U_ChooseEWChan.h"
#include "U_Main.h"

// Turns a walked WAV header into window state. ApplyWalkToStatus writes the status panels and
// hints from any walk, accepted or not. GetFleHdrInfo (through ApplyFleHdrWalk) and
// GetWrkStreamHdrInfo then copy an accepted walk's header, extensible header and types into the gf
// globals and call ChooseEditChan. ChooseEditChan picks the top and bottom traces from the read
// type and channel mask and, when asked, runs the channel dialog. For a file, TClosedLookKeeper
// restores the previous panels, hints and File Info state unless Keep was reached. Both readers
// return 1 on success and -1 on a refusal or a declined mask prompt.
void TMainForm::ApplyWalkToStatus(const TWavHdrWalk& Walk, bool FromFile) {
  // The panels are written as the walk got to them, so a refused header leaves them so.
  const TWavHdrPanels panels = WavHdrStatusPanels(Walk);
  // Only panels the walk marked as set are written, so a panel the walk never reached keeps its
  // old text.
  for (int i = 0; i < 9; ++i) {
    if (panels.Set[static_cast<std::size_t>(i)]) {
      StatusBar1->Panels()->Items(i)->SetText(panels.Text[static_cast<std::size_t>(i)]);
    }
  }
  const TWavHdrHints* hints = nullptr;
  // Only a file read changes the output route. Pcm uses gfPCMSndDev, and Extensible uses
  // gfExtSndDev + 2, the same offset ChooseEditChan keeps (radio index 0 gives gfExtSndDev 1 and
  // gfUseSndDev 3). Any other branch sets no hints.
  if (Walk.Branch == TWavHdrBranch::Pcm) {
    hints = &kPcmHdrHints;
    if (FromFile) gfUseSndDev = gfPCMSndDev;
  } else if (Walk.Branch == TWavHdrBranch::Extensible) {
    hints = &kExtHdrHints;
    if (FromFile) gfUseSndDev = gfExtSndDev + 2;
  }
  if (hints != nullptr) {
    EditPaintBox1->SetHint(hints->EditPaintBox1);
    LeftStaticText1->SetHint(hints->LeftStaticText1);
    RightStaticText1->SetHint(hints->RightStaticText1);
  }
}

namespace {

// Shows the walk's refusal, with the file and what it held when it came from one; the silent
// refusals stay silent.
Integer HeaderFinishRefusal(const TWavHdrWalk& Walk, const String& FleName = String()) {
  if (!WavHdrSilent(Walk.Result))
    MessageDlg(FleName.empty() ? String(WavHdrMessage(Walk.Result)) : WavHdrFileMessage(Walk, FleName),
               mtError, {mbOK}, 0);
  // Always -1, so each reader can return this call directly.
  return -1;
}

}  // namespace

// The snapshot is taken at construction, before the walk touches any panel, hint or menu item.
TMainForm::TClosedLookKeeper::TClosedLookKeeper(TMainForm& Form) : FForm(Form) {
  for (std::size_t i = 0; i < FPanels.size(); ++i)
    FPanels[i] = Form.StatusBar1->Panels()->Items(static_cast<int>(i))->Text();
  FHints = {Form.EditPaintBox1->Hint(), Form.LeftStaticText1->Hint(), Form.RightStaticText1->Hint()};
  FFileInfo = Form.FileInfo1->Enabled();
}

TMainForm::TClosedLookKeeper::~TClosedLookKeeper() {
  // Keep is reached only at the end of a successful ApplyFleHdrWalk, so every earlier return
  // restores the snapshot.
  if (FKept) return;
  for (std::size_t i = 0; i < FPanels.size(); ++i)
    FForm.StatusBar1->Panels()->Items(static_cast<int>(i))->SetText(FPanels[i]);
  FForm.EditPaintBox1->SetHint(FHints[0]);
  FForm.LeftStaticText1->SetHint(FHints[1]);
  FForm.RightStaticText1->SetHint(FHints[2]);
  FForm.FileInfo1->SetEnabled(FFileInfo);
}

Integer TMainForm::GetFleHdrInfo(const String& FleName) {
  return ApplyFleHdrWalk(WalkWavHeaderFile(FleName), FleName);
}

Integer TMainForm::ApplyFleHdrWalk(const TWavHdrWalk& walk, const String& FleName) {
  // Built before ApplyWalkToStatus so its snapshot holds the previous file's look; a refused
  // header or a declined mask prompt puts that look back.
  TClosedLookKeeper look(*this);
  // Set even for a refused walk, before acceptance is checked.
  FShortDataNotice = WavHdrShortDataMessage(walk, FleName);
  ApplyWalkToStatus(walk, true);
  if (!walk.Accepted()) return HeaderFinishRefusal(walk, FleName);
  // The model changes only for an accepted header, so a refusal keeps the last file's layout.
  gfOrigHdr = walk.Hdr;
  gfOrigExtHdr = walk.ExtHdr;
  gfAudioFileType = walk.AudioFileType;
  gfAudioDataType = walk.AudioDataType;
  FileInfo1->SetEnabled(true);
  // With DoShow false only default channels are chosen. A declined mismatch prompt returns -1
  // after the gf globals already hold the new header; only the look is restored.
  if (ChooseEditChan(gfTopChan, gfBotChan, false) != 0) return -1;
  look.Keep();
  return 1;
}

Integer TMainForm::GetWrkStreamHdrInfo() {
  // Without a stream nothing is walked and no status or dialog is touched.
  if (gWrkStream == nullptr) return -1;
  const TWavHdrWalk walk = WalkWavHeader(static_cast<const Byte*>(gWrkStream->Memory()),
                                         static_cast<std::size_t>(gWrkStream->Size()));
  // There is no keeper and FromFile is false, so a refusal leaves the new panel text and the
  // output device is not changed.
  ApplyWalkToStatus(walk, false);
  if (!walk.Accepted()) return HeaderFinishRefusal(walk);
  gfOrigHdr = walk.Hdr;
  gfOrigExtHdr = walk.ExtHdr;
  gfAudioFileType = walk.AudioFileType;
  gfAudioDataType = walk.AudioDataType;
  // Leaves the stream just past the header, so the next reads start at the sample data.
  gWrkStream->SetPosition(walk.Hdr.HdrSize);
  FileInfo1->SetEnabled(true);
  return ChooseEditChan(gfTopChan, gfBotChan, false) != 0 ? -1 : 1;
}

namespace {

// Channel c's sample of one frame, for the value labels.
Integer HeaderFrameSample(const Byte* Frame, TReadType Type, int c) {
  // Channel c starts at byte 2*c for 16-bit frames and 3*c for 24-bit frames; for example, channel
  // 2 of a 24-bit frame starts at byte 6.
  return Type == MC16 ? wave::LoadS16(Frame + 2 * c) : wave::LoadS24(Frame + 3 * c);
}

}  // namespace

Integer TMainForm::ChooseEditChan(Integer& TopChan, Integer& BotChan, bool DoShow) {
  const TReadType type = gfOrigHdr.ReadType;
  // Mono and stereo have fixed channels and leave the extensible tables untouched.
  if (type == M8 || type == M16) {
    TopChan = 0;
    BotChan = -1;
    return 0;
  }
  if (type == S8 || type == S16) {
    TopChan = 0;
    BotChan = 1;
    return 0;
  }
  gfExtChanArray = TExtensChansArray{};
  // The table count comes from the mask. If the user continues past a mismatch, NumChannels is
  // used as the count instead.
  int count = BuildChanTable(gfOrigExtHdr.ChanMask, gfUsedChanArray);
  if (count != gfOrigHdr.NumChannels) {
    if (MessageDlg("Header Number of Channels <> Extensible Channel Mask\n\rImproper or Invalid results may "
                   "occur --\n\r\n\rContinue Anyway ?",
                   mtError, {mbYes, mbNo}, 0) != mrYes) {
      return -1;
    }
    count = gfOrigHdr.NumChannels;
  }
  PackChanTable(gfUsedChanArray, gfExtChanArray);
  // Existing choices are kept; only negative ones get defaults, and the bottom channel is dropped
  // when fewer than two channels exist.
  if (TopChan < 0) TopChan = 0;
  if (count < 2) {
    BotChan = -1;
  } else if (BotChan < 0) {
    BotChan = 1;
  }
  if (!DoShow) return 0;

  auto* dlg = new TChooseEWChanDlg(this, &gfExtChanArray, count);
  dlg->TopChRGrp->SetItemIndex(TopChan);
  if (count > 1) dlg->BotChRGrp->SetItemIndex(BotChan);
  // The play-device radio index is gfUseSndDev - 3, the inverse of the update further down.
  dlg->PlayCoiceRGrp->SetItemIndex(gfUseSndDev - 3);
  if (dlg->ShowModal() == mrOk) {
    TopChan = dlg->TopChRGrp->ItemIndex();
    if (count < 2) {
      BotChan = -1;
    } else if (dlg->BotChRGrp->ItemIndex() == TopChan) {
      TopChan = 0;
      BotChan = 1;
      MessageDlg("Top and Bottom traces can not select the same channel !", mtError, {mbOK}, 0);
    } else {
      BotChan = dlg->BotChRGrp->ItemIndex();
      // Swapping keeps the lower channel on the top trace.
      if (BotChan < TopChan) std::swap(TopChan, BotChan);
    }
    // Saved so that reading a frame for the labels does not move the stream.
    const Int64 oldPos = gWrkStream != nullptr ? gWrkStream->Position() : 0;
    if (gWrkStream != nullptr && gfOrigHdr.BlockAlign > 0 && (type == MC16 || type == MC24)) {
      std::vector<Byte> frame(gfOrigHdr.BlockAlign, 0);
      Int64 at = gfFrom;
      // Steps back one frame when less than a whole frame remains after gfFrom; for example, size
      // 1000, BlockAlign 12 and gfFrom 995 read from 983.
      if (gWrkStream->Size() - at < gfOrigHdr.BlockAlign) at -= gfOrigHdr.BlockAlign;
      if (at < 0) at = 0;
      gWrkStream->SetPosition(at);
      gWrkStream->Read(frame.data(), gfOrigHdr.BlockAlign);
      // Channels past the frame's sample count are labelled with 0 instead of being read.
      const int maxChan = gfOrigHdr.BlockAlign / (type == MC16 ? 2 : 3);
      auto label = [&](int c) {
        const String name = gfExtChanArray[static_cast<std::size_t>(c)].ChanTxt;
        const Integer v = c < maxChan ? HeaderFrameSample(frame.data(), type, c) : 0;
        return name + " = " + IntToStr(v);
      };
      if (TopChan >= 0 && TopChan < kMaxExtChannels) LeftStaticText1->SetCaption(label(TopChan));
      if (BotChan >= 0 && BotChan < kMaxExtChannels) RightStaticText1->SetCaption(label(BotChan));
    }
    const Integer choice = dlg->PlayCoiceRGrp->ItemIndex();
    // The audio output is reopened only when the chosen device differs from the current one.
    if (choice + 3 != gfUseSndDev) {
      CloseAudioOut();
      gfExtSndDev = choice + 1;
      gfUseSndDev = choice + 3;
      OpenAudioOut();
    }
    if (gWrkStream != nullptr) gWrkStream->SetPosition(oldPos);
  }
  // Runs on Cancel as well as OK.
  UpdateEditDisplay();
  delete dlg;
  return 0;
}
