// The output file's set-up at activation: the main window's file or one the user opens or
// creates, memory or file mode, and the output stream (in file mode on the work file "~0").
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "MxrHeader.h"
#include "MxrPasses.h"
#include "MxrStreamIo.h"
#include "SafeFileWriter.h"
#include "SysUtils.h"
#include "U_Main_Save.h"
#include "U_MixOutFle.h"
#include "U_Mixer.h"

namespace {

// Why nothing is found under Name (nothing there, a link that leads nowhere or to itself, a
// folder of its path missing); "" when something is.
String MoNotFoundReason(const String& Name) {
  // An empty name is reported as ENOENT without calling stat. Any name that stat accepts, a folder
  // included, counts as found.
  struct stat st {};
  if (Name.empty()) return SysErrorMessage(ENOENT);
  return ::stat(Name.c_str(), &st) == 0 ? String() : SysErrorMessage(errno);
}

// A stat failure gives 0, so a missing file counts as small in ChooseMemMode and as fitting in
// FileFitsMemory.
std::uint64_t MoFileSize(const String& Name) {
  struct stat st {};
  return ::stat(Name.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// What the parameters dialog asked for.
struct TMoNewFile {
  // Defaults: 44100 Hz, 16 bits, 2 channels, 30 seconds, memory mode. Mask is read only when Ext
  // is set.
  bool Ext = false;
  std::uint32_t Rate = 44100;
  std::uint16_t Bits = 16;
  std::uint16_t Chans = 2;
  std::uint32_t Mask = 0;
  std::uint32_t Seconds = 30;
  bool UseMem = true;
};

// Writes a new output file of silence: header, then the data, through the safe writer.
bool MoWriteNewFile(const String& Name, const TMoNewFile& N, std::uint64_t DataSize, String& Error) {
  // DataSize is cast to 32 bits for the header. SetUpOutputFile has already checked the total with
  // MxrFitsWaveSizes before calling this.
  const auto hdr =
      MakeMxrNewFileHeader(N.Ext, N.Chans, N.Rate, N.Bits, N.Mask, static_cast<std::uint32_t>(DataSize));
  SafeFileWriter w;
  if (!w.Begin(Name)) {
    Error = w.Error();
    return false;
  }
  bool ok = w.Write(hdr.data(), hdr.size());
  // Silence is 128 for 8-bit samples and 0 for wider ones, and the buffer holds 65536 frames.
  // Example: 2 channels at 16 bits give ba = 4 and a 262144-byte buffer, so 30 s at 44100 Hz
  // (5292000 bytes) takes 21 writes: 20 full ones and one remainder.
  const int ba = N.Chans * (N.Bits / 8);
  std::vector<std::uint8_t> silence(static_cast<std::size_t>(ba) * 65536, N.Bits == 8 ? 128 : 0);
  for (std::uint64_t done = 0; ok && done < DataSize;) {
    const std::uint64_t k = std::min<std::uint64_t>(silence.size(), DataSize - done);
    ok = w.Write(silence.data(), static_cast<std::size_t>(k));
    done += k;
  }
  // Commit is given the expected total length: header plus data.
  if (ok && w.Commit(hdr.size() + DataSize)) return true;
  Error = w.Error();
  return false;
}

}  // namespace

// cCurPhysAvail is refreshed before every test.
bool TMxrDlg::FileFitsMemory(const String& FileName, Cardinal Factor) {
  GetMemStatus(cCurPhysAvail);
  return MxrFitsMemory(MoFileSize(FileName), Factor, cCurPhysAvail);
}

// Returns false when gOverUSEMem is set or the window is already in file mode. Files up to
// MxrLargeFileSize keep memory mode. For larger files the user is asked, and "Yes" chooses file
// mode, so it returns false.
bool TMxrDlg::ChooseMemMode() {
  if (gOverUSEMem || !MxrMemMode) return false;
  if (MoFileSize(MxrOutFleNme) <= MxrLargeFileSize) return true;
  return MessageDlg(
             "You have chosen to open a large WAV file in Mixer.............\n\r\n\rThis consumes large "
             "blocks of memory, therefore...............\n\r\n\rYou may wish to operate Mixer in FILE mode "
             "(slow), rather than\n\rMEMORY mode (very fast), to prevent an Out Of Memory Error.\n\r\n\rDo "
             "you wish to use the safer, but much slower FILE mode ?",
             mtConfirmation, {mbYes, mbNo}, 0) != mrYes;
}

bool TMxrDlg::OutputFileFound() {
  const String why = MoNotFoundReason(MxrOutFleNme);
  if (why.empty()) return true;
  MessageDlg(SaveFailureText("File Not Found -> Aborting !", MxrOutFleNme, why), mtError, {mbOK}, 0);
  ShowAbortScreen(3);
  return false;
}

// There are three paths: a name already given, an existing file picked through the dialog, or a
// new file of silence. All three then make the work folder in file mode and open MxrOutStream.
bool TMxrDlg::SetUpOutputFile() {
  if (!MxrOutFleNme.empty()) {
    if (!OutputFileFound()) return false;
    MxrMemMode = ChooseMemMode();
    if (MxrMemMode && !FileFitsMemory(MxrOutFleNme, 1)) {
      ShowAbortScreen(2);
      return false;
    }
  } else {
    auto dlg = std::make_unique<TMixOutDlg>(this);
    if (gOverUSEMem) {
      dlg->UseMemChkBx->SetChecked(false);
      dlg->UseMemChkBx->SetEnabled(false);
    }
    TMoNewFile nf;
    // The dialog is shown again until "existing" (index 1) is chosen or the new-file settings pass
    // every check. ShowModal's result is not looked at.
    for (;;) {
      dlg->ShowModal();
      if (dlg->NewRGrp1->ItemIndex() == 1) break;
      int count = 0;
      nf.Ext = dlg->ExtChkBx->Checked();
      if (nf.Ext) {
        nf.Mask = dlg->CheckedMask(count);
        // An EXTENSIBLE file needs 1 to 8 checked channels. count comes from CheckedMask.
        if (count < 1 || count > 8) {
          MessageBeep(0);
          MessageDlg("You Must Choose At Least One -\n\rBut Not More Than Eight Channels !!", mtError, {mbOK},
                     0);
          continue;
        }
      }
      const auto secs = MxrNewFileSeconds(dlg->LngthEdit1->Text());
      if (!secs) {
        // A length that does not parse is set back to 30 and the dialog is shown again.
        dlg->LngthEdit1->SetText("30");
        continue;
      }
      nf.Seconds = *secs;
      if (nf.Ext) {
        nf.Rate = TMixOutDlg::ExtRate(dlg->EXTSRGrp->ItemIndex());
        nf.Bits = dlg->EXTBitsGrp->ItemIndex() == 0 ? 16 : 24;
        nf.Chans = static_cast<std::uint16_t>(count);
      } else {
        nf.Rate = TMixOutDlg::PcmRate(dlg->PCMSRGrp->ItemIndex());
        nf.Bits = dlg->PCMBitsGrp->ItemIndex() == 0 ? 8 : 16;
        nf.Chans = dlg->PCMChnGrp->ItemIndex() == 0 ? 1 : 2;
      }
      // The header is 80 bytes for EXTENSIBLE and 44 for PCM. Example: 44100 Hz × 30 s × 2
      // channels × 2 bytes = 5292000 bytes of data, for a total of 5292044.
      const std::uint64_t total =
          (nf.Ext ? 80u : 44u) + std::uint64_t{nf.Rate} * nf.Seconds * nf.Chans * (nf.Bits / 8);
      if (!MxrFitsWaveSizes(total)) {
        MessageDlg(kMxrTooLargeText, mtError, {mbOK}, 0);
        continue;
      }
      break;
    }
    nf.UseMem = dlg->UseMemChkBx->Checked();
    const bool existing = dlg->NewRGrp1->ItemIndex() == 1;
    dlg.reset();
    if (existing) {
      MixOpenDialog1->SetFileName("*.wav");
      MixOpenDialog1->SetInitialDir(gDfltWrkDir);
      if (!MixOpenDialog1->Execute()) {
        ShowAbortScreen(1);
        return false;
      }
      MxrOutFleNme = MixOpenDialog1->FileName();
      if (!OutputFileFound()) return false;
      MxrMemMode = ChooseMemMode();
      if (MxrMemMode && !FileFitsMemory(MxrOutFleNme, 1)) {
        ShowAbortScreen(2);
        return false;
      }
    } else {
      // gOverUSEMem forces file mode whatever the checkbox says.
      MxrMemMode = nf.UseMem && !gOverUSEMem;
      MixSaveDialog1->SetFileName("*.wav");
      MixSaveDialog1->SetInitialDir(gDfltWrkDir);
      if (!MixSaveDialog1->Execute()) {
        ShowAbortScreen(1);
        return false;
      }
      const std::uint64_t data = std::uint64_t{nf.Rate} * nf.Seconds * nf.Chans * (nf.Bits / 8);
      const std::uint64_t total = (nf.Ext ? 80u : 44u) + data;
      if (MxrMemMode) {
        GetMemStatus(cCurPhysAvail);
        // The total may take at most eight tenths of the available memory. The division comes
        // first: 1000 available gives a limit of 800.
        if (std::uint64_t{cCurPhysAvail / 10} * 8 < total) {
          ShowAbortScreen(2);
          return false;
        }
      }
      String err;
      bool ok = false;
      {
        TMxrStepProgress prog(this, "Opening File....",
                         MxrMemMode ? "Creating/Saving Memory Stream.....Please Wait..."
                                    : "Creating/Saving File Stream.....Please Wait...");
        ok = MoWriteNewFile(MixSaveDialog1->FileName(), nf, data, err);
      }
      if (!ok) {
        MessageDlg("Can not create file:\n\r" + MixSaveDialog1->FileName() + "\n\r" + err, mtError, {mbOK},
                   0);
        ShowAbortScreen(2);
        return false;
      }
      MxrOutFleNme = MixSaveDialog1->FileName();
      // A new file that turns out large gets the same memory-or-file question as an opened one.
      if (MxrMemMode) MxrMemMode = ChooseMemMode();
    }
  }
  // The original name is kept before MxrOutFleNme is pointed at the work copy.
  fMxrOutFleOrgNme = MxrOutFleNme;
  if (!MxrMemMode) {
    fWorkDir = std::make_unique<TMxrWorkDir>();
    if (!fWorkDir->Create(gDfltTmpDir)) {
      // errno is saved before the reset and the other calls, which could change it.
      const int err = errno;
      fWorkDir.reset();
      MessageDlg("No work folder can be made in " + MxrWorkBase(gDfltTmpDir) + ": " + SysErrorMessage(err),
                 mtError, {mbOK}, 0);
      ShowAbortScreen(2);
      return false;
    }
  }
  TMxrStepProgress prog(this, "Opening File....",
                   MxrMemMode ? "Creating/Saving Memory Stream.....Please Wait..."
                              : "Creating/Saving File Stream.....Please Wait...");
  try {
    if (MxrMemMode) {
      MxrOutStream = OpenStreamOn(MxrOutFleNme);
    } else {
      // Work file 0 is the output's. The original is copied whole, then the name points to the
      // copy, so edits never write to the picked file.
      const String work = fWorkDir->WorkFile(0, MxrOutFleNme);
      try {
        TFileStream src(MxrOutFleNme, fmOpenRead);
        TFileStream dst(work, fmCreate);
        dst.CopyFrom(src, 0);
        dst.Flush();
      } catch (const std::exception&) {
        DeleteFile(work);  // a copy that stopped part way
        throw;
      }
      MxrOutFleNme = work;
      MxrOutStream = OpenStreamOn(MxrOutFleNme);
    }
  } catch (const std::exception& e) {
    // An empty FailureText shows no message; the abort screen still comes up.
    MxrOutStream.reset();
    // A file that cannot be opened, read or copied (a full temporary folder) says which file
    // and why before the window gives up.
    if (const String text = mxrio::FailureText(e, String()); !text.empty())
      MessageDlg(text, mtError, {mbOK}, 0);
    ShowAbortScreen(2);
    return false;
  }
  return true;
}
