// The channel commands: separate an EXTENSIBLE file into one mono file per channel, and
// combine mono EXTENSIBLE files into one.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "EditCommand.h"
#include "FileOpsChannels.h"
#include "FileOpsLaunch.h"
#include "FileOpsNames.h"
#include "SysUtils.h"
#include "U_ChanOrderDlg.h"

namespace {

// Asked by ChanFileMode when the mode rule reports AskLarge.
const char* const kLargeFileQuestion =
    "You are working with large files.\n\rDo you wish to switch to file mode (very slow)\n\rto prevent out "
    "of "
    "memory errors ?";
// Shown when the output's RIFF size, outSize - 8, would not fit in 32 bits.
const char* const kTooLarge = "The result would be larger than a wave file can hold (4 GB) !\n\rAborting....";

// The mode rule's outcome with its question or message: true for file mode.
bool ChanFileMode(fileops::TChanMode Mode) {
  // Memory gives false and AskLarge gives the user's Yes; NotEnoughMemory, and any value not
  // listed, falls through to the notice and file mode.
  switch (Mode) {
    case fileops::TChanMode::Memory:
      return false;
    case fileops::TChanMode::AskLarge:
      return MessageDlg(kLargeFileQuestion, mtConfirmation, {mbYes, mbNo}, 0) == mrYes;
    case fileops::TChanMode::NotEnoughMemory:
      break;
  }
  MessageDlg("You do not have enough free memory !!\n\rSwitching to File Mode", mtInformation, {mbOK}, 0);
  return true;
}

// Which command failed, then the file and the system's reason.
void ChanWriteFailed(const char* Command, const fileops::TChanWriteResult& R) {
  // Beeps, then shows the command name, the failing path and the error text from R.
  MessageBeep(0);
  MessageDlg(String(Command) + " failed !\n\r" + R.Path + "\n\r" + R.Error, mtError, {mbOK}, 0);
}

}  // namespace

void TMainForm::SepEXTChns1Click(TObject*) {
  if (!gfWrkStreamOpen) return;
  const TWavFileHdr& h = gfOrigHdr;
  // Only MC16 and MC24 are handled; zero channels is refused here because the per-file size below
  // divides by NumChannels.
  if ((h.ReadType != MC16 && h.ReadType != MC24) || h.NumChannels == 0) {
    MessageDlg("Internal Error - ABORTING", mtError, {mbOK}, 0);
    return;
  }
  // Restored after the write, whether it succeeded or failed.
  const Int64 savedPos = gWrkStream->Position();
  // The whole file size is passed as both sizes to the mode rule.
  const std::uint64_t s = std::uint64_t{h.HdrSize} + h.DataSize;
  const bool fileMode = ChanFileMode(fileops::ChooseChanMode(FileOpsFreeAmount(*this), s, s));

  const auto* mem = static_cast<const std::uint8_t*>(gWrkStream->Memory());
  fileops::TSeparateJob job;
  job.Header = mem;
  job.HdrSize = h.HdrSize;
  // The fmt chunk's position is found by walking the header bytes of the working stream.
  job.FmtPos = WalkWavHeader(mem, static_cast<std::size_t>(gWrkStream->Size())).FmtChunkPos;
  job.Data = mem + h.HdrSize;
  job.Frames = h.DataSize / h.BlockAlign;
  job.Channels = h.NumChannels;
  // Bytes per sample: 3 for MC24 and 2 for MC16, one sample per channel in each frame.
  job.Bytes = h.ReadType == MC24 ? 3 : 2;
  job.SampleRate = h.SampleRate;
  job.Names = fileops::SeparateOutputNames(gfWavFileName, gfExtChanArray, h.NumChannels);
  job.FileMode = fileMode;
  // One mask for each output name, in the same order as Names.
  for (const std::string& n : job.Names) job.Masks.push_back(fileops::ChanFilePrefix(n));

  TFileOpsProg prog(*this, "Separating Channels....", "Creating Streams.....Please Wait...");
  if (!fileMode) {
    // In memory mode the check grows by one file each step; for DataSize 1200, 4 channels and
    // HdrSize 68, perFile is 368 and 368, 736, 1104 and 1472 bytes are checked in turn.
    const std::uint64_t perFile = h.DataSize / h.NumChannels + h.HdrSize;
    for (int k = 0; k < h.NumChannels; ++k) {
      if (FileOpsFits(*this, perFile * (k + 1))) continue;
      MessageDlg("Error, Out of Memory ---- ABORTING", mtError, {mbOK}, 0);
      MessageDlg("Stream Creation Error - ABORTING !!", mtError, {mbOK}, 0);
      return;
    }
  }
  prog.Stage("Separating Channels....", "Writing Streams.....Please Wait...");
  const fileops::TChanWriteResult r = fileops::WriteSeparated(job);
  // The position is restored before any failure message is shown.
  gWrkStream->SetPosition(savedPos);
  if (!r.Ok) ChanWriteFailed("Separate EXT File Channels", r);
}

namespace {

// Asks for files until the user says No (true) or Cancel (false); the list ends sorted by
// name, case ignored, each file once.
bool ChooseCombineFiles(TOpenDialog* D, std::vector<String>& Files) {
  // The destructor clears the title and removes multi-select on every return path, Cancel
  // included.
  struct TRestore {
    TOpenDialog* D;
    ~TRestore() {
      D->SetTitle("");
      TOpenOptions o = D->Options();
      o >> ofAllowMultiSelect;
      D->SetOptions(o);
    }
  } restore{D};
  D->SetTitle("Choose ALL the files to Combine:");
  TOpenOptions o = D->Options();
  o << ofAllowMultiSelect;
  D->SetOptions(o);
  for (;;) {
    // If the dialog is cancelled, nothing is added, but the user is still asked whether to
    // continue.
    if (D->Execute())
      for (int i = 0; i < D->Files()->Count(); ++i) {
        const String f = D->Files()->Strings(i);
        // A file already in the list under a matching name (SameFileName) is not added a second
        // time.
        const bool known = std::any_of(Files.begin(), Files.end(),
                                       [&](const String& g) { return fileops::SameFileName(f, g); });
        if (!known) Files.push_back(f);
      }
    // Yes opens the file dialog again; No ends the loop; Cancel discards the whole choice.
    const int a = MessageDlg("Combine Adittional Files ?", mtConfirmation, mbYesNoCancel, 0);
    if (a == mrCancel) return false;
    if (a == mrNo) break;
  }
  // Sorted by upper-cased name; stable_sort keeps names that differ only in case in the order they
  // were added.
  std::stable_sort(Files.begin(), Files.end(),
                   [](const String& a, const String& b) { return UpperCase(a) < UpperCase(b); });
  return true;
}

// The speaker of each input from the form, made anew for every attempt; false on Cancel.
bool AssignSpeakers(TMainForm& F, const std::vector<fileops::TCombineInput>& In, std::vector<int>& Speaker,
                    bool& Force) {
  for (;;) {
    // A new dialog is made on each attempt, so no earlier choice carries over.
    auto dlg = std::make_unique<TChanOrderDlg>(&F);
    for (std::size_t k = 0; k < In.size(); ++k) {
      dlg->Edit[k]->SetText(In[k].Path);
      // Each list starts at the speaker read from that input's channel mask.
      dlg->LstBx[k]->SetItemIndex(fileops::SpeakerIndex(In[k].Hdr.ChanMask));
      dlg->Edit[k]->SetVisible(true);
      dlg->Edit[k]->SetEnabled(true);
      dlg->LstBx[k]->SetVisible(true);
      dlg->LstBx[k]->SetEnabled(true);
    }
    if (dlg->ShowModal() != mrOk) {
      MessageDlg("Cancelled", mtError, {mbOK}, 0);
      return false;
    }
    // Speaker is reset each attempt; checking stops at the first bad entry, which is still stored.
    Speaker.assign(In.size(), -1);
    std::uint32_t used = 0;
    bool valid = true;
    for (std::size_t k = 0; k < In.size() && valid; ++k) {
      const int s = dlg->LstBx[k]->ItemIndex();
      // Accepted only if the index is within 0 to kMaxExtChannels - 1 and its bit is not already
      // in used; two inputs both set to index 1 fail on the second one.
      valid = s >= 0 && s < kMaxExtChannels && (used & (1u << s)) == 0;
      if (valid) used |= 1u << s;
      Speaker[k] = s;
    }
    // Read on every attempt, so the value from the accepted attempt is the one returned.
    Force = dlg->FrcChkBx->Checked();
    if (valid) return true;
    MessageDlg("Either Duplicate or Invalid Channel\n\rSelection. Please try again", mtError, {mbOK}, 0);
  }
}

}  // namespace

void TMainForm::CmbEXTChns1Click(TObject*) {
  std::vector<String> files;
  if (!ChooseCombineFiles(OpenDialog1, files)) return;
  // More files than kMaxExtChannels would give more channels than the format allows, since each
  // mono file becomes one channel.
  if (files.size() > kMaxExtChannels) {
    MessageDlg(
        "EXTENSIBLE Format only supports 18 channels... Aborting !\n\rYou have chosen more than 18 files to "
        "be "
        "combined,\n\rresulting in more than 18 channels, ie....\n\r2 files = 2 channels.  Please try again",
        mtError, {mbOK}, 0);
    return;
  }
  if (files.size() < 2) {
    MessageDlg("You Must Choose at Least TWO Files to Combine !!... Aborting\n\rPlease Try Again", mtError,
               {mbOK}, 0);
    return;
  }
  std::vector<fileops::TCombineInput> in;
  for (const String& f : files) {
    fileops::TCombineInput i{f, {}};
    const fileops::TCombineHdr r = fileops::ReadCombineHeader(f, i.Hdr);
    if (r != fileops::TCombineHdr::Ok) {
      MessageDlg(fileops::CombineHdrMessage(r, f), mtError, {mbOK}, 0);
      return;
    }
    in.push_back(i);
  }
  // The shortest data length, which the output is cut to when the user agrees to truncate.
  std::uint32_t minLen = in[0].Hdr.DataLen;
  std::uint64_t inputBytes = 0;
  for (const fileops::TCombineInput& i : in) {
    // Every input, the first one included, is compared with the first input's format.
    const fileops::TFileOpsHdr& a = in[0].Hdr;
    if (i.Hdr.NumChannels != 1 || i.Hdr.SampleRate != a.SampleRate || i.Hdr.BitsSample != a.BitsSample ||
        i.Hdr.BlockAlign != a.BlockAlign) {
      MessageDlg("Aborting - File Formats Not Compatible", mtError, {mbOK}, 0);
      return;
    }
    minLen = std::min(minLen, i.Hdr.DataLen);
    inputBytes += i.Hdr.FileSize;
    // Asked once for each input whose length differs from the first; any answer but Yes aborts the
    // command.
    if (i.Hdr.DataLen != a.DataLen &&
        MessageDlg("File Lengths are different....\n\rTruncate to Smallest Size ??", mtConfirmation,
                   {mbYes, mbNo}, 0) != mrYes)
      return;
  }
  std::vector<int> speaker;
  bool force = false;
  if (!AssignSpeakers(*this, in, speaker, force)) return;

  // Channel order: ascending speaker bit, as the mask requires.
  std::vector<std::size_t> order(in.size());
  // Indices 0 to n-1, then sorted by the speaker chosen for each input.
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return speaker[a] < speaker[b]; });
  fileops::TCombineJob job;
  std::uint32_t mask = 0;
  // Inputs are taken in ascending speaker order, and each speaker adds its bit to the mask.
  for (std::size_t k : order) {
    job.Inputs.push_back(in[k]);
    mask |= 1u << speaker[k];
  }
  // The input with the lowest speaker, which is not always the first file by name; its header is
  // the one rewritten.
  const fileops::TFileOpsHdr& first = job.Inputs[0].Hdr;
  job.Bytes = first.BitsSample == 24 ? 3 : 2;
  // Each input is mono, so a frame is one sample of job.Bytes bytes.
  job.Frames = minLen / job.Bytes;
  const int n = static_cast<int>(in.size());
  // For DataStart 44, 1000 frames, 3 inputs and 2 bytes, this is 44 + 6000 = 6044 bytes.
  const std::uint64_t outSize = first.DataStart + job.Frames * n * job.Bytes;

  // With Force checked, file mode is used without running the mode rule.
  bool fileMode = true;
  if (force)
    MessageDlg("You have chosen File Mode (slow) !!", mtInformation, {mbOK}, 0);
  else
    fileMode = ChanFileMode(fileops::ChooseChanMode(FileOpsFreeAmount(*this), outSize + inputBytes, outSize));
  // RIFF size limit; the check comes after the mode question.
  if (outSize - 8 > 0xFFFFFFFFull) {
    MessageDlg(kTooLarge, mtError, {mbOK}, 0);
    return;
  }
  TFileOpsProg prog(*this, "Combining Channels....", "Creating Streams.....Please Wait...");
  // Hidden while the save dialog is open.
  prog.Hide();
  if (!SaveDialog1->Execute()) return;
  job.OutPath = SaveDialog1->FileName();
  // Refuses an output path that names one of the inputs.
  for (const fileops::TCombineInput& i : job.Inputs)
    if (fileops::SameFileName(i.Path, job.OutPath)) {
      MessageDlg("The output file is one of the files to combine:\n\r" + job.OutPath +
                     "\n\rPlease choose another name.",
                 mtError, {mbOK}, 0);
      return;
    }
  // The first input's own header bytes, rewritten for the output.
  std::vector<std::uint8_t> hdr(first.DataStart);
  {
    // Reads DataStart header bytes of that input; the stream closes at the end of the block.
    TFileStream f(job.Inputs[0].Path, fmOpenRead);
    f.ReadBuffer(hdr.data(), static_cast<Int64>(hdr.size()));
  }
  job.Header = fileops::CombinedHeader(hdr.data(), first.DataStart, first.FmtPos, first.FactPos, n, job.Bytes,
                                       first.SampleRate, mask, job.Frames);
  job.FileMode = fileMode;
  prog.Stage("Combining Channels....", "Combining Streams.....Please Wait...");
  const fileops::TChanWriteResult r = fileops::WriteCombined(job);
  if (!r.Ok) ChanWriteFailed("Combine Channels to Multi-Channel EXT File", r);
}
