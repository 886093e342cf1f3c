// The working file: open, load, save, save as, save the selection, close, file info,
// the memory rule and the command-enable table.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "FileReason.h"
#include "ReadAhead.h"
#include "Registry.h"
#include "SafeFileWriter.h"
#include "SysUtils.h"
#include "U_FileProg.h"
#include "U_FleInfo.h"
#include "U_Main.h"
#include "U_Main_Save.h"

namespace {

// The progress window around one long step, with the hourglass cursor.
class TMainFileProgress {
 public:
  TMainFileProgress(TComponent* Owner, const String& Caption, const String& Status) {
    Screen->SetCursor(crHourGlass);
    FProg = new TFileProg(Owner);
    FProg->SetCaption(Caption);
    FProg->StaticText1->SetCaption(Status);
    FProg->ProgressBar1->SetMin(0);
    FProg->ProgressBar1->SetMax(100);
    FProg->ProgressBar1->SetStep(10);
    FProg->ProgressBar1->SetVisible(false);
    FProg->Show();
    FProg->StaticText1->Repaint();
  }
  ~TMainFileProgress() {
    delete FProg;
    Screen->SetCursor(crDefault);
  }
  TMainFileProgress(const TMainFileProgress&) = delete;
  TMainFileProgress& operator=(const TMainFileProgress&) = delete;

 private:
  TFileProg* FProg;
};

// How each item of the command-enable table is set by start-up, opening and closing.
enum class TCmdState : std::uint8_t {
  Keep, On, Off,
  Decoder,     // on when the decoder library passed its check
  Encoder,     // on when the encoder library passed its check
  CDSect,      // S16 at 44,100 Hz
  EqRates,     // M16, S16, MC16 or MC24 at 44,100, 48,000 or 96,000 Hz
  TwoChans,    // two or more channels
  Stereolize,  // M16 at 44,100 Hz
  PopFilters,  // M16 or S16
  SepExt,      // MC16 or MC24 with two or more channels
  Synth        // S16, MC16 or MC24, exactly two channels, at the EQ rates
};

struct TCmdRow {
  const char* Name;
  TCmdState Startup, Opened, Closed;
};

using FileS = TCmdState;
const TCmdRow kCommandTable[] = {
    {"New1", FileS::On, FileS::Off, FileS::On},
    {"Open1", FileS::On, FileS::Off, FileS::On},
    {"Close1", FileS::Off, FileS::On, FileS::Off},
    {"Save1", FileS::Off, FileS::On, FileS::Off},
    {"SaveAs1", FileS::Off, FileS::On, FileS::Off},
    {"SavSelAS", FileS::Off, FileS::Keep, FileS::Keep},
    {"Cnvrt1", FileS::Off, FileS::On, FileS::Off},
    {"Rip1", FileS::On, FileS::Off, FileS::On},
    {"Encode1", FileS::Encoder, FileS::Keep, FileS::Keep},
    {"Decode1", FileS::Decoder, FileS::Off, FileS::Decoder},
    {"Undo1", FileS::Off, FileS::Keep, FileS::Off},
    {"Cut1", FileS::Off, FileS::On, FileS::Off},
    {"Copy1", FileS::Off, FileS::On, FileS::Off},
    {"Delete1", FileS::Off, FileS::On, FileS::Off},
    {"SelectAll1", FileS::Off, FileS::On, FileS::Off},
    {"Paste1", FileS::Off, FileS::Keep, FileS::Keep},
    {"ClearClipboard1", FileS::Off, FileS::Keep, FileS::Keep},
    {"ModifySample1", FileS::Off, FileS::On, FileS::Off},
    {"InsertSampleData1", FileS::Off, FileS::On, FileS::Off},
    {"TrunCDRSect1", FileS::Off, FileS::CDSect, FileS::Off},
    {"SplitTheFile1", FileS::Off, FileS::On, FileS::Off},
    {"MergeFiles1", FileS::Off, FileS::On, FileS::Off},
    {"ForcToSilence1", FileS::Off, FileS::On, FileS::Off},
    {"FadeInOut1", FileS::Off, FileS::On, FileS::Off},
    {"CrossFade1", FileS::Off, FileS::TwoChans, FileS::Off},
    {"SwapChannels1", FileS::Off, FileS::TwoChans, FileS::Off},
    {"Chorus1", FileS::Off, FileS::On, FileS::Off},
    {"Echo1", FileS::Off, FileS::On, FileS::Off},
    {"Reverb1", FileS::Off, FileS::On, FileS::Off},
    {"GetVol1", FileS::Off, FileS::On, FileS::Off},
    {"SetVol1", FileS::Off, FileS::On, FileS::Off},
    {"Equalizers1", FileS::Off, FileS::EqRates, FileS::Off},
    {"EQ3", FileS::Off, FileS::EqRates, FileS::Off},
    {"EQ7", FileS::Off, FileS::EqRates, FileS::Off},
    {"EQ15", FileS::Off, FileS::EqRates, FileS::Off},
    {"GetFreq1", FileS::Off, FileS::EqRates, FileS::Off},
    {"ShowSpec1", FileS::Off, FileS::EqRates, FileS::Off},
    {"Stereolize1", FileS::Off, FileS::Stereolize, FileS::Off},
    {"Filters1", FileS::Off, FileS::PopFilters, FileS::Off},
    {"AutoPopFilter1", FileS::Off, FileS::PopFilters, FileS::Off},
    {"ManPopFilter", FileS::Off, FileS::PopFilters, FileS::Off},
    {"HissFltr1", FileS::Off, FileS::PopFilters, FileS::Off},
    {"SepEXTChns1", FileS::Off, FileS::SepExt, FileS::Off},
    {"CmbEXTChns1", FileS::On, FileS::Off, FileS::On},
    {"SynthEXT1", FileS::Off, FileS::Synth, FileS::Off},
    {"FileInfo1", FileS::Off, FileS::On, FileS::Off},
    {"CursorFrame1", FileS::Off, FileS::On, FileS::Off},
    {"WholeFile1", FileS::Off, FileS::On, FileS::Off},
    {"NewButton1", FileS::On, FileS::Off, FileS::On},
    {"OpenButton1", FileS::On, FileS::Off, FileS::On},
    {"CloseButton1", FileS::Off, FileS::On, FileS::Off},
    {"SaveButton1", FileS::Off, FileS::On, FileS::Off},
    {"SaveAsButton1", FileS::Off, FileS::On, FileS::Off},
    {"FindCurBtn1", FileS::Off, FileS::On, FileS::Off},
    {"PlaySpeedButton1", FileS::Off, FileS::On, FileS::Off},
    {"PauseSpeedButton1", FileS::Off, FileS::Off, FileS::Keep},
    {"StopSpeedButton1", FileS::Off, FileS::Off, FileS::Keep},
    {"RecSpeedButton1", FileS::On, FileS::Off, FileS::On},
    {"PosEdit1", FileS::Off, FileS::On, FileS::Off},
    {"SizeEdit2", FileS::Off, FileS::On, FileS::Off},
    {"ZoomEdit1", FileS::Off, FileS::On, FileS::Off},
    {"ScrollBar1", FileS::Off, FileS::On, FileS::Off},
};

bool FileIsEqRate(Cardinal Rate) { return Rate == 44100 || Rate == 48000 || Rate == 96000; }

bool FileEvalState(TCmdState State, const TMainForm& F, bool& On) {
  const TWavFileHdr& h = F.gfOrigHdr;
  const TReadType t = h.ReadType;
  const bool ext = t == MC16 || t == MC24;
  switch (State) {
    case FileS::Keep: return false;
    case FileS::On: On = true; break;
    case FileS::Off: On = false; break;
    case FileS::Decoder: On = F.gfDecoderOK; break;
    case FileS::Encoder: On = F.gfEncoderOK; break;
    case FileS::CDSect: On = t == S16 && h.SampleRate == 44100; break;
    case FileS::EqRates: On = (t == M16 || t == S16 || ext) && FileIsEqRate(h.SampleRate); break;
    case FileS::TwoChans: On = h.NumChannels >= 2; break;
    case FileS::Stereolize: On = t == M16 && h.SampleRate == 44100; break;
    case FileS::PopFilters: On = t == M16 || t == S16; break;
    case FileS::SepExt: On = ext && h.NumChannels >= 2; break;
    case FileS::Synth: On = (t == S16 || ext) && h.NumChannels == 2 && FileIsEqRate(h.SampleRate); break;
  }
  return true;
}

void FileApplyColumn(TMainForm& F, TCmdState TCmdRow::*Column) {
  for (const TCmdRow& row : kCommandTable) {
    bool on = false;
    if (!FileEvalState(row.*Column, F, on)) continue;
    TComponent* c = F.FindComponent(row.Name);
    if (auto* item = dynamic_cast<TMenuItem*>(c)) {
      item->SetEnabled(on);
    } else if (auto* ctl = dynamic_cast<TControl*>(c)) {
      ctl->SetEnabled(on);
      // The open and close buttons share one place: only the usable one shows.
      if (ctl == F.OpenButton1 || ctl == F.CloseButton1) ctl->SetVisible(on);
    }
  }
}

}  // namespace

void TMainForm::ApplyStartupCommandStates() { FileApplyColumn(*this, &TCmdRow::Startup); }
void TMainForm::ApplyOpenedCommandStates() { FileApplyColumn(*this, &TCmdRow::Opened); }
void TMainForm::ApplyClosedCommandStates() {
  FileApplyColumn(*this, &TCmdRow::Closed);
  PlaySpeedButton1->SetDown(false);
}

Cardinal TMainForm::GetMemStatus(Cardinal& cPhysAvail) {
  MEMORYSTATUS ms{};
  ms.dwLength = sizeof ms;
  GlobalMemoryStatus(&ms);
  cPhysAvail = ms.dwAvailPhys;
  return ms.dwAvailPageFile;
}

bool TMainForm::MemoryRuleAllows(std::uint64_t Need, const String& Msg, int Eighths) {
  Cardinal phys = 0;
  GetMemStatus(phys);
  // In 64 bits: a 32-bit sum of header and data sizes would wrap and pass.
  const std::uint64_t allowed = std::uint64_t{phys / 10} * static_cast<std::uint64_t>(Eighths);
  if (Need <= allowed) return true;
  MessageBeep(0);
  MessageDlg(Msg, mtError, {mbOK}, 0);
  return false;
}

namespace {

// A read the disk failed, in the header or the samples: the file and the system's reason.
Integer OpenReadFailed(const std::exception& E) {
  MessageBeep(0);
  MessageDlg(E.what(), mtError, {mbOK}, 0);
  return -1;
}

// Memory the memory rule allowed but the system would not give (an address-space limit, a
// thread that could not start): the designed text, the file and the reason.
Integer OpenOutOfMemory(const String& FleName) {
  MessageBeep(0);
  MessageDlg(SaveFailureText("Not Enough Memory To Open File!\n\rAborting...", FleName, "Out of memory"),
             mtError, {mbOK}, 0);
  return -1;
}

// The header and the data chunk of FleName, Need bytes, into Stream: what follows the data
// never becomes samples. Read straight into place: zeroing first would touch every page
// twice. False when the file was cut since its header was read (the open ends silently).
bool OpenReadWhole(const String& FleName, std::uint64_t Need, TReadAhead* Ahead, TMemoryStream& Stream) {
  if (std::unique_ptr<TMemoryStream> read = Ahead != nullptr ? Ahead->Take(FleName, Need) : nullptr) {
    Stream.Swap(*read);
    return true;
  }
  TFileStream file(FleName, fmOpenRead);
  Stream.SetSizeUninitialized(static_cast<Int64>(Need));
  return static_cast<std::uint64_t>(file.Read(Stream.Memory(), static_cast<Int64>(Need))) == Need;
}

// Runs a load (0 or -1) and shows what ends it: a failed read with the file and the reason,
// memory the system would not give with the file, unless the caller says what that costs
// (PassMemoryOn: the failure goes on to it).
template <class F>
Integer OpenShowingFailures(const String& FleName, bool PassMemoryOn, F&& Load) {
  try {
    return Load();
  } catch (const EReadError& e) {
    return OpenReadFailed(e);
  } catch (const TWavReadError& e) {
    return OpenReadFailed(e);
  } catch (const EOutOfMemory&) {
    if (PassMemoryOn) throw;
    return OpenOutOfMemory(FleName);
  } catch (const std::bad_alloc&) {
    if (PassMemoryOn) throw;
    return OpenOutOfMemory(FleName);
  }
}

// Puts a decoded wave file the user is to keep at Shown, the name beside the MP3 file, when no
// file has that name: moved, or copied whole from a temporary folder on another file system (one
// in memory is lost at reboot). Else it stays where it is. Returns where it is; Note gets a line
// saying why it is not at Shown, unless that name is taken.
String KeepDecodedWave(const String& Temp, const String& Shown, String& Note) {
  std::string why;
  const int err = Shown.empty() ? EEXIST : MoveToNewName(Temp, Shown, &why);
  if (err != 0 && err != EEXIST)
    Note = "\n\rIt could not be put beside the MP3 file as " + Shown + ": " + why;
  const String kept = err == 0 ? Shown : Temp;
  // Made private as a temporary; kept, it is the user's file like any saved one.
  const int fd = ::open(kept.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, SavedFileMode());
  if (fd >= 0) ::close(fd);
  return kept;
}

}  // namespace

Integer TMainForm::OpenWrkStream(const String& FleName, TReadAhead* Ahead) {
  if (gfWrkStreamOpen) return -1;
  TClosedLookKeeper look(*this);
  gfTopChan = -1;
  gfBotChan = -1;
  // A decoded MP3's file is named to the user by the open, which keeps it (OpenLeftForMemory).
  const bool decoded = !FDecodedTemp.empty() && FleName == FDecodedTemp;
  const Integer result = OpenShowingFailures(FleName, decoded, [&]() -> Integer {
    auto stream = std::make_unique<TMemoryStream>();
    if (GetFleHdrInfo(FleName) < 0) return -1;
    const std::uint64_t need = std::uint64_t{gfOrigHdr.HdrSize} + gfOrigHdr.DataSize;
    if (!MemoryRuleAllows(need, "Not Enough Memory To Open File!\n\rAborting...")) return -1;
    TMainFileProgress prog(this, "Opening File....", "Creating Memory Streams.....Please Wait...");
    if (!OpenReadWhole(FleName, need, Ahead, *stream)) return -1;
    InstallWrkStream(std::move(stream));
    return 0;
  });
  if (result == 0) look.Keep();
  return result;
}

Integer TMainForm::ReadWavCopy(const String& FleName, TReadAhead* Ahead, TWavCopy& Copy) {
  return OpenShowingFailures(FleName, false, [&]() -> Integer {
    Copy.Walk = WalkWavHeaderFile(FleName);
    if (!Copy.Walk.Accepted()) {
      if (!WavHdrSilent(Copy.Walk.Result))
        MessageDlg(WavHdrFileMessage(Copy.Walk, FleName), mtError, {mbOK}, 0);
      return -1;
    }
    const std::uint64_t need = Copy.Walk.LoadSize();
    auto stream = std::make_unique<TMemoryStream>();
    // A copy read ahead holds its memory already, and passed a stricter rule.
    if (std::unique_ptr<TMemoryStream> read = Ahead != nullptr ? Ahead->Take(FleName, need) : nullptr) {
      stream->Swap(*read);
    } else {
      if (!MemoryRuleAllows(need, "Not Enough Memory To Open File!\n\rAborting...")) return -1;
      if (!OpenReadWhole(FleName, need, nullptr, *stream)) return -1;
    }
    Copy.Stream = std::move(stream);
    return 0;
  });
}

Integer TMainForm::OpenWrkStream(const String& FleName, TWavCopy&& Copy) {
  if (gfWrkStreamOpen || !Copy.Stream) return -1;
  TClosedLookKeeper look(*this);
  gfTopChan = -1;
  gfBotChan = -1;
  if (ApplyFleHdrWalk(Copy.Walk, FleName) < 0) return -1;
  InstallWrkStream(std::move(Copy.Stream));
  look.Keep();
  return 0;
}

void TMainForm::InstallWrkStream(std::unique_ptr<TMemoryStream> Stream) {
  // A header whose sizes disagree with what was loaded is patched to it, so a save writes a
  // consistent file.
  Byte* mem = static_cast<Byte*>(Stream->Memory());
  const std::uint64_t need = static_cast<std::uint64_t>(Stream->Size());
  const Cardinal hs = gfOrigHdr.HdrSize;
  if (hs >= 8 && need - 8 <= 0xFFFFFFFFu &&
      (GetLE32(mem + 4) != need - 8 || GetLE32(mem + hs - 4) != gfOrigHdr.DataSize)) {
    ApplySizePatch(mem, static_cast<std::size_t>(need), need, hs);
  }
  gWrkStream = Stream.release();
  gWrkStream->SetPosition(0);
  gfWrkStreamOpen = true;
  SetCaption("Kelvara2 " + gfWavFileName);
}

void TMainForm::CloseWrkStream() {
  if (gfWrkStreamOpen) FreeAndNil(gWrkStream);
  gfWrkStreamOpen = false;
}

void TMainForm::Open1Click(TObject*) {
  if (!FileExists(gfLastOpen)) gfLastOpen = "*.wav";
  OpenDialog1->SetFileName(gfLastOpen);
  if (Length(gfLastOpen) < 2 || gfLastOpen == "*.wav") OpenDialog1->SetInitialDir(gfDfltWrkDir);
  // The wave-only entry: the second when the MP3 entries exist, else the only one.
  OpenDialog1->SetFilterIndex(gfDecoderOK ? 2 : 1);
  if (!OpenDialog1->Execute()) return;
  const String chosen = OpenDialog1->FileName();
  String name = chosen;
  bool decoded = false;
  if (LowerCase(ExtractFileExt(name)) == ".mp3") {
    if (MessageDlg("You have chosen to open an MP3 file..... \n\rDo you wish to convert it to a temporary\n\r"
                   "stream and open it for editing ??",
                   mtConfirmation, {mbYes, mbNo}, 0) != mrYes) {
      return;
    }
    String wav;
    DecodeMP3File(false, name, wav);
    if (wav.empty()) return;  // the decoding step has said why; one box is enough
    name = wav;
    decoded = true;
  }
  const TDecodedOpen decodedOpen(*this, decoded ? name : String());
  if (LowerCase(ExtractFileExt(name)) != ".wav") {
    MessageDlg("Invalid File Type !", mtError, {mbOK}, 0);
    return;
  }
  if (gfWrkStreamOpen) return;
  try {
    gfWavFileName = name;
    // A missing file, one the system will not let us read or cannot reach (a link that points
    // to itself), or no regular file (a FIFO, a device, a folder) says why instead of ending
    // silently below or waiting for a writer.
    const String refusal = ReadRefusal(gfWavFileName, "Unable to find file -\n\r" + gfWavFileName + " !!");
    if (!refusal.empty()) {
      MessageBeep(0);
      MessageDlg(refusal, mtError, {mbOK}, 0);
      return;
    }
    gfLastOpen = gfWavFileName;
    if (OpenWrkStream(gfWavFileName) != 0) return;
    FAskBeforeReplace = decoded;
    FWrittenId.clear();
    if (decoded) {
      // The decoded file goes once the open is whole (decodedOpen), not before: a failure below
      // keeps it.
      gfModified = true;
      StatusBar1->Panels()->Items(0)->SetText("Modified");
    }
    OpenAudioOut();
    GetWaveImageData();
    ScrollBar1->SetEnabled(true);
    SetScrollbarMax();
    gfFrom = gfOrigHdr.HdrSize;
    ApplyOpenedCommandStates();
    gfSelectedLength = 0;
    SizeEdit2->SetText("0");
    UpdateWaveDisplay();
    UpdateEditDisplay();
    // A cut download or a recording that stopped opens with what is there; the user hears of
    // it once, with the file open behind the box, before a save writes the shorter size.
    const String shortData = std::exchange(FShortDataNotice, String());
    if (!shortData.empty()) MessageDlg(shortData, mtWarning, {mbOK}, 0);
  } catch (const EOutOfMemory&) {
    OpenLeftForMemory(chosen);
  } catch (const std::bad_alloc&) {
    OpenLeftForMemory(chosen);
  } catch (const std::exception&) {
    // Every other failure past this point ends the command silently.
  }
}

void TMainForm::OpenLeftForMemory(const String& FleName) {
  // Half open is no state to work in: what was opened goes, unasked. Nothing is lost with it:
  // the file the user chose is as it was, and a decoded MP3's wave file is kept and named.
  String why = "Out of memory";
  if (gfWrkStreamOpen) why += " with the file's " + IntToStr(gWrkStream->Size()) + " bytes loaded";
  if (!FDecodedTemp.empty() && gfWavFileName == FDecodedTemp) {
    String note;
    const String kept = KeepDecodedWave(FDecodedTemp, FDecodedShown, note);
    why += "\n\rThe decoded wave file is kept as " + kept + note;
    gfLastOpen = kept;
    FDecodedTemp.clear();  // handed to the user: the open no longer removes it
    FDecodedShown.clear();
  }
  if (gfWrkStreamOpen) {
    gfModified = false;
    Close1Click(this);
  }
  MessageBeep(0);
  MessageDlg(SaveFailureText("Not Enough Memory To Open File!\n\rAborting...", FleName, why), mtError, {mbOK}, 0);
}

bool TMainForm::WriteStreamSafely(const String& Path, const String& Caption) {
  if (static_cast<std::uint64_t>(gWrkStream->Size()) > 0xFFFFFFFFull + 8) {
    MessageDlg(kTooLargeForWave, mtError, {mbOK}, 0);
    return false;
  }
  TSaveOutcome out;
  {
    TMainFileProgress prog(this, Caption, "Saving Memory Streams.....Please Wait...");
    out = SaveFileSafely(Path, {{gWrkStream->Memory(), static_cast<std::size_t>(gWrkStream->Size())}});
  }
  if (out.Kind == TSaveOutcome::Ok) return true;
  // Save writes the open file; Save As a name of the user's, which may be the same.
  const char* text = out.Kind == TSaveOutcome::SizeMismatch ? "Bad Save Byte Count - File Error!"
                     : Path == gfWavFileName                ? "Unable to save to Orig file"
                                                            : "File Save Error!!";
  MessageBeep(0);
  MessageDlg(SaveFailureText(text, Path, out.Error), mtError, {mbOK}, 0);
  return false;
}

namespace {

// Cuts a 16-bit stereo 44,100 Hz stream to whole CD sectors when the option is on.
void FileAutoTruncate(TMainForm& F) {
  const TWavFileHdr& h = F.gfOrigHdr;
  if (!F.gfAutoTrunc || h.ReadType != S16 || h.SampleRate != 44100) return;
  const Cardinal r = h.DataSize % 2352;
  if (r == 0) return;
  const Int64 size = F.gWrkStream->Size() - r;
  F.gWrkStream->SetSize(size);
  ApplySizePatch(static_cast<Byte*>(F.gWrkStream->Memory()), static_cast<std::size_t>(size),
                 static_cast<std::uint64_t>(size), h.HdrSize);
  F.GetWrkStreamHdrInfo();
  F.GetWaveImageData();
  F.SetScrollbarMax();
  F.UpdateWaveDisplay();
  F.UpdateEditDisplay();
}

}  // namespace

void TMainForm::Save1Click(TObject*) {
  if (!gfWrkStreamOpen) return;
  // The name shown for a decoded MP3 may already belong to another file: never lost unasked.
  String found;
  if (FAskBeforeReplace && !(found = FileIdentity(gfWavFileName)).empty() && found != FWrittenId &&
      MessageDlg(gfWavFileName + " already exists.\n\rDo you want to replace it ?", mtConfirmation, {mbYes, mbNo},
                 0) != mrYes) {
    return;
  }
  FileAutoTruncate(*this);
  // A failed save keeps the changes marked, so nothing is lost unnoticed.
  if (!WriteStreamSafely(gfWavFileName, "Saving File....")) return;
  if (FAskBeforeReplace) FWrittenId = FileIdentity(gfWavFileName);
  gfModified = false;
  Undo1->SetEnabled(false);
  StatusBar1->Panels()->Items(0)->SetText("");
}

bool TMainForm::SaveAsChecked() {
  if (!gfWrkStreamOpen) return false;
  if (!SaveDialog1->Execute()) return false;
  const String name = SaveDialog1->FileName();
  FileAutoTruncate(*this);
  if (!FileHasSpace(name, gWrkStream->Size(), "Insufficient Disk Space for New File!!", "File Save Error!!"))
    return false;
  if (!WriteStreamSafely(name, "Saving File As....")) return false;
  gfModified = false;
  Undo1->SetEnabled(false);
  StatusBar1->Panels()->Items(0)->SetText("");
  gfWavFileName = name;
  FAskBeforeReplace = false;  // a name the user chose, the dialog asked about replacing
  SetCaption("Kelvara2 " + name);
  return true;
}

void TMainForm::SaveAs1Click(TObject*) { SaveAsChecked(); }

void TMainForm::SavSelASClick(TObject*) {
  if (!gfWrkStreamOpen) return;
  if (!gfSmplSelected || gfSelectedLength < 10) {
    MessageDlg("Less than 10 sample selected - ABORTING!", mtError, {mbOK}, 0);
    return;
  }
  if (!SaveDialog1->Execute()) return;
  const String name = SaveDialog1->FileName();
  if (!FileHasSpace(name, gWrkStream->Size(), "Insufficient Disk Space for Files!!", "File Copy Error!!")) return;
  const Cardinal hs = gfOrigHdr.HdrSize;
  const Int64 streamSize = gWrkStream->Size();
  const Byte* mem = static_cast<const Byte*>(gWrkStream->Memory());
  if (streamSize < hs || hs < 8) {
    MessageBeep(0);
    MessageDlg("Header Copy Error!!", mtError, {mbOK}, 0);
    return;
  }
  const std::uint64_t want = std::uint64_t{gfOrigHdr.BlockAlign} * gfSelectedLength;
  if (gfFrom > static_cast<std::uint64_t>(streamSize) || want > static_cast<std::uint64_t>(streamSize) - gfFrom) {
    MessageBeep(0);
    MessageDlg("File Copy Error!!", mtError, {mbOK}, 0);
    return;
  }
  const std::uint64_t total = hs + want;
  if (total - 8 > 0xFFFFFFFFull) {
    MessageDlg(kTooLargeForWave, mtError, {mbOK}, 0);
    return;
  }
  // The header as loaded (every chunk before the samples), its sizes patched for the copy.
  std::vector<Byte> header(mem, mem + hs);
  ApplySizePatch(header.data(), header.size(), total, hs);
  TSaveOutcome out;
  {
    TMainFileProgress prog(this, "Saving Selected Data....", "Saving Selected Memory...Please Wait...");
    out = SaveFileSafely(name, {{header.data(), header.size()}, {mem + gfFrom, static_cast<std::size_t>(want)}});
  }
  if (out.Kind != TSaveOutcome::Ok) {
    MessageBeep(0);
    MessageDlg(SaveFailureText("File Copy Error!!", name, out.Error), mtError, {mbOK}, 0);
  }
}

void TMainForm::Close1Click(TObject*) {
  if (WavModeTxt1->Caption() == "PLAYING") {
    MessageDlg("Playback in progress !\n\rStop playback before closing file", mtConfirmation, {mbOK}, 0);
    return;
  }
  StopSpeedButton1Click(this);
  if (gfModified) {
    MessageBeep(0);
    if (MessageDlg("Data has been Modified !    \n\rDo you wish to save it ?    ", mtConfirmation, {mbYes, mbNo},
                   0) == mrYes) {
      // A cancelled or failed Save As keeps the file open with its changes.
      if (!SaveAsChecked()) return;
    }
  }
  gfModified = false;
  Undo1->SetEnabled(false);
  SetCaption("Kelvara2 1.0");
  CloseAudioOut();
  if (gfWrkStreamOpen) CloseWrkStream();
  gfWavFileName = "";
  FAskBeforeReplace = false;
  ApplyClosedCommandStates();
  gfSmplSelected = false;
  gfImageArrayValid = false;
  GetWaveImageData();
  UpdateWaveDisplay();
  ResetDisplayNoFile();
}

void TMainForm::Exit1Click(TObject*) { Close(); }

void TMainForm::FileInfo1Click(TObject*) {
  auto* info = new TWavFileInfo(this);
  const TWavFileHdr& h = gfOrigHdr;
  info->Edit1->SetText(ExtractFileName(gfWavFileName));
  info->StaticText2->SetCaption("File Size = " + IntToStr(gWrkStream != nullptr ? gWrkStream->Size() : 0));
  info->StaticText3->SetCaption("File Hdr Type = " + gfAudioFileType);
  info->StaticText5->SetCaption("File Data Type = " + gfAudioDataType);
  String fmt = IntToStr(h.FormatTag);
  if (h.FormatTag == kWaveFormatPcm) fmt = "PCM";
  if (h.FormatTag == kWaveFormatExtensible) fmt = "EXTensible";
  info->StaticText6->SetCaption("File Format = " + fmt);
  String chans = IntToStr(h.NumChannels);
  if (h.FormatTag == kWaveFormatPcm && h.NumChannels == 1) chans = "Mono";
  if (h.FormatTag == kWaveFormatPcm && h.NumChannels == 2) chans = "Stereo";
  info->StaticText7->SetCaption("Channels = " + chans);
  info->StaticText8->SetCaption("Sample Rate = " + IntToStr(h.SampleRate));
  info->StaticText9->SetCaption("Bits / Sample = " + IntToStr(h.BitsSample));
  info->StaticText10->SetCaption("Avg Bits/Sec = " + IntToStr(h.AvgBytes));
  info->StaticText11->SetCaption("Block Align = " + IntToStr(h.BlockAlign));
  info->StaticText4->SetCaption("Duration = " + IntToStr(h.Duration.Mins) + ":" + IntToStr(h.Duration.Secs) + "." +
                                IntToStr(h.Duration.Tens));
  info->ShowModal();
  delete info;
  UpdateWaveDisplay();
}

void TMainForm::NewButton1Click(TObject* Sender) { New1Click(Sender); }
void TMainForm::OpenButton1Click(TObject* Sender) { Open1Click(Sender); }
void TMainForm::CloseButton1Click(TObject* Sender) { Close1Click(Sender); }
void TMainForm::SaveButton1Click(TObject* Sender) { Save1Click(Sender); }
void TMainForm::SaveAsButton1Click(TObject* Sender) { SaveAs1Click(Sender); }
