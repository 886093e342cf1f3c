// The codec libraries' start-up identity check and the MP3 commands: Decode MP3, Encode to
// MP3 and the decoding step of opening an ".mp3" file. Each command loads its library, uses
// it and releases it. The temporaries the commands write are unique files in the temporary
// folder; the user sees the names beside the file ("~name.wav", "~__name.wav") instead.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "CodecContract.h"
#include "FileReason.h"
#include "Mp3FileCheck.h"
#include "SafeFileWriter.h"
#include "SysUtils.h"
#include "U_FileProg.h"
#include "U_Main.h"
#include "U_Main_Save.h"

namespace {

enum class TMp3Check { Passed, Missing, Failed };

// Loads the library, asks its identity and releases it at once.
TMp3Check Mp3CheckLibrary(const String& Path, const char* Entry, const std::uint32_t (&Words)[4], bool Exact,
                          std::int32_t Version) {
  if (Path.empty()) return TMp3Check::Missing;
  HMODULE lib = LoadLibrary(Path.c_str());
  if (lib == nullptr) return TMp3Check::Missing;
  auto getVer = reinterpret_cast<TefGetDecVer>(GetProcAddress(lib, Entry));
  if (getVer == nullptr) {
    FreeLibrary(lib);
    return TMp3Check::Missing;
  }
  std::uint32_t w[4] = {0, 0, 0, 0};
  const std::int32_t ver = getVer(&w[0], &w[1], &w[2], &w[3]);
  FreeLibrary(lib);
  bool ok = true;
  for (int i = 0; i < 4; ++i) ok = ok && w[i] == Words[i];
  ok = ok && (Exact ? ver == Version : ver >= Version);
  return ok ? TMp3Check::Passed : TMp3Check::Failed;
}

// A library loaded for one command, released on every path.
class TMp3Library {
 public:
  explicit TMp3Library(const String& Path) : FLib(Path.empty() ? nullptr : LoadLibrary(Path.c_str())) {}
  ~TMp3Library() {
    if (FLib != nullptr) FreeLibrary(FLib);
  }
  TMp3Library(const TMp3Library&) = delete;
  TMp3Library& operator=(const TMp3Library&) = delete;
  bool Loaded() const { return FLib != nullptr; }
  template <class T>
  T Entry(const char* Name) const {
    return reinterpret_cast<T>(GetProcAddress(FLib, Name));
  }

 private:
  HMODULE FLib;
};

// The temporary folder: the user's choice, else $TMPDIR, else /tmp.
String Mp3TempFolder(const String& Chosen) {
  if (!Chosen.empty() && DirectoryExists(Chosen)) return Chosen;
  const char* env = std::getenv("TMPDIR");
  if (env != nullptr && *env != '\0' && DirectoryExists(env)) return env;
  return "/tmp";
}

// Creates a new, empty file of a unique name "<Folder>/Kelvara2-<Kind>-XXXXXX.wav" and
// returns its name ("" when none could be created). The descriptor is handed to Fd when
// asked for, else closed.
String Mp3NewTempFile(const String& Folder, const char* Kind, int* Fd = nullptr) {
  String tmpl = Folder + "/Kelvara2-" + Kind + "-XXXXXX.wav";
  const int fd = mkostemps(tmpl.data(), 4, O_CLOEXEC);
  if (fd < 0) return "";
  if (Fd != nullptr)
    *Fd = fd;
  else
    ::close(fd);
  return tmpl;
}

bool Mp3WriteAll(int Fd, const void* Data, std::size_t Size) {
  const char* p = static_cast<const char*>(Data);
  while (Size > 0) {
    const ssize_t w = ::write(Fd, p, Size);
    if (w < 0 && errno == EINTR) continue;
    if (w == 0) errno = ENOSPC;  // a write that takes nothing means the device is full
    if (w <= 0) return false;
    p += w;
    Size -= static_cast<std::size_t>(w);
  }
  return true;
}

void Mp3Error(const String& Text) { MessageDlg(Text, mtError, {mbOK}, 0); }

// Why the decoder stopped: a read or write the system failed has its reason, so a bad disk is
// never taken for a bad file; the library names no other reason, so its result is put in words.
String Mp3DecodeReason(std::int32_t Result, int Err, const String& Wav) {
  switch (Result) {
    case kDecodeReadError:
      return SysErrorMessage(Err);
    case kDecodeTooLarge:
      return "The result would be larger than a wave file can hold (4 GB)";
    case kDecodeWriteError:
      return "The wave file could not be written in " + ExtractFileDir(Wav) +
             (Err != 0 ? ": " + SysErrorMessage(Err) : String());
    default:
      return "The decoder could not read its MPEG audio stream to the end";
  }
}

constexpr const char* kMp3WaveFilter =
    "Wave Sound (*.wav),   Mpeg Audio (*.mp3)|*.wav;*.mp3|Wave Sound (*.wav)|*.wav|Mpeg Audio (*.mp3)|*.mp3";

}  // namespace

String TMainForm::CodecLibraryPath(const String& DllName) const {
  // The install folder's program folder first, else the running program's folder; never
  // the current folder.
  const String installed = gfInstallDir + "/Kelvara2/" + DllName;
  if (!gfInstallDir.empty() && ModuleFileExists(installed)) return installed;
  const String beside = ProgramFolder() + "/" + DllName;
  if (ModuleFileExists(beside)) return beside;
  return "";
}

void TMainForm::CheckCodecLibraries() {
  const TMp3Check dec =
      Mp3CheckLibrary(CodecLibraryPath("Hordel2.dll"), "efGetDecVer", kDecIdWords, false, kDecMinVersion);
  gfDecoderOK = dec == TMp3Check::Passed;
  if (dec == TMp3Check::Failed) Mp3Error("Invalid or Corrupted Decoding Dll - Disabling!!");
  Decode1->SetEnabled(gfDecoderOK);
  OpenDialog1->SetFilter(gfDecoderOK ? kMp3WaveFilter : "Wave Sound (*.wav)|*.wav");
  const TMp3Check enc =
      Mp3CheckLibrary(CodecLibraryPath("Hormat2.dll"), "efGetEncVer", kEncIdWords, true, kEncVersion);
  gfEncoderOK = enc == TMp3Check::Passed;
  if (enc == TMp3Check::Failed) Mp3Error("Invalid or Corrupted Encoding Dll - Disabling!!");
  Encode1->SetEnabled(gfEncoderOK);
}

bool TMainForm::TestMP3Valid(const String& Mp3Name) { return Mp3FileLooksValid(Mp3Name); }

void TMainForm::DecodeMP3File(bool Ask, const String& Mp3Name, String& WavName) {
  WavName = "";
  String mp3 = Mp3Name;
  if (Ask) {
    OpenDialog1->SetInitialDir(GetCurrentDir());
    OpenDialog1->SetDefaultExt("*.mp3");
    OpenDialog1->SetFilter("Mpeg Audio (*.mp3)|*.mp3|Mpeg Audio (*.mp3)|*.mp3");
    OpenDialog1->SetFileName("");
    const bool chosen = OpenDialog1->Execute();
    OpenDialog1->SetDefaultExt("*.wav");
    OpenDialog1->SetFilter(kMp3WaveFilter);
    if (!chosen) return;
    mp3 = OpenDialog1->FileName();
  }
  // The MP3 check before decoding (a frame at the start, or after an ID3v2 tag), with the reason
  // it gives for a refused file.
  if (const String why = Mp3FileRefusal(mp3); !why.empty()) {
    Mp3Error(SaveFailureText("File does not appear to be a valid MP3 File !", mp3, why));
    return;
  }
  String wav;    // the file the decoder writes
  String shown;  // the name the user sees for it
  if (Ask) {
    SaveDialog1->SetFileName(ChangeFileExt(mp3, ".wav"));
    if (!SaveDialog1->Execute()) return;
    wav = SaveDialog1->FileName();
    shown = wav;
  } else {
    shown = ExtractFileDir(mp3) + "/~" + ChangeFileExt(ExtractFileName(mp3), ".wav");
  }

  TMp3Library lib(CodecLibraryPath("Hordel2.dll"));
  if (!lib.Loaded()) {
    Mp3Error("Error loading Decoder Dll - exiting!!");
    return;
  }
  const auto initDecoder = lib.Entry<TefInitDecoder>("efInitDecoder");
  const auto dispose = lib.Entry<TefDispose_pDecGfp>("efDispose_pDecGfp");
  const auto initDecoder2 = lib.Entry<TefInitDecoder2>("efInitDecoder2");
  const auto initOutFile2 = lib.Entry<TefInitOutFile2>("efInitOutFile2");
  const auto decoder = lib.Entry<TefDecoder>("efDecoder");
  const void* const entries[] = {
      reinterpret_cast<const void*>(initDecoder), reinterpret_cast<const void*>(dispose),
      reinterpret_cast<const void*>(initDecoder2), reinterpret_cast<const void*>(initOutFile2),
      reinterpret_cast<const void*>(decoder)};
  for (int i = 0; i < 5; ++i) {
    if (entries[i] == nullptr) {
      Mp3Error("Error loading DLL function " + IntToStr(i + 1) + "!!");
      return;
    }
  }

  // Without Ask the decoded bytes go to a new file of our own, never to the shown name.
  const bool temporary = !Ask;
  TDecGfp* rec = nullptr;
  bool done = false;
  if (initDecoder(&rec) != 0) {
    Mp3Error("FATAL Decoder Startup Error #100");
  } else {
    TCodecName inName, outName, wavName;
    // A name too long to carry is refused by the library, which the texts below report.
    SetCodecName(inName, mp3);
    SetCodecName(outName, "99.99");
    const std::int32_t opened = initDecoder2(&inName, &outName);
    const int openErr = errno;
    if (opened != 0) {
      Mp3Error(SaveFailureText("Can NOT Set Up Decoder !", mp3,
                               opened == kInitReadError ? SysErrorMessage(openErr) : DecoderOpenReason(mp3)));
    } else {
      const String folder = temporary ? Mp3TempFolder(gfDfltTmpDir) : String();
      if (temporary) wav = Mp3NewTempFile(folder, "mp3");
      const int tempErr = errno;
      const bool carried = SetCodecName(wavName, wav);
      if (wav.empty() || initOutFile2(&wavName) <= 0) {
        // The library says only that it failed: the file and the reason are asked again here.
        const String why = wav.empty() ? SysErrorMessage(tempErr)
                           : !carried  ? SysErrorMessage(ENAMETOOLONG)
                                       : String(SafeFileWriter::RefusalFor(wav));
        Mp3Error("FATAL Decoder Startup Error #300\n\r" + (wav.empty() ? folder : wav) +
                 (why.empty() ? String() : "\n\r" + why));
      } else if (const std::int32_t decoded = decoder(0); decoded != kDecodeOk) {
        // Only a whole stream is a result: a partial file is never opened.
        const int decodeErr = errno;
        Mp3Error(SaveFailureText("MP3 Decoding Failed !\n\rAborting....", mp3,
                                 Mp3DecodeReason(decoded, decodeErr, wav)));
      } else {
        done = true;
      }
    }
  }
  if (rec != nullptr) dispose();
  if (!done) {
    if (temporary && !wav.empty()) DeleteFile(wav);
    return;
  }
  WavName = wav;
  if (temporary) {
    FDecodedTemp = wav;
    FDecodedShown = shown;
  }
}

TMainForm::TDecodedOpen::~TDecodedOpen() {
  // The decoded temporary is ours: it never outlives the open, unless a failed open handed it to
  // the user (OpenLeftForMemory), which leaves it unnamed here.
  if (FWritten.empty() || FForm.FDecodedTemp != FWritten) return;
  if (FileExists(FWritten)) DeleteFile(FWritten);
  const String shown = FForm.FDecodedShown;
  if (FForm.gfWavFileName == FWritten) {
    FForm.gfWavFileName = shown;
    if (FForm.gfWrkStreamOpen) FForm.SetCaption("Kelvara2 " + shown);
  }
  if (FForm.gfLastOpen == FWritten) FForm.gfLastOpen = shown;
  FForm.FDecodedTemp.clear();
  FForm.FDecodedShown.clear();
}

void TMainForm::EncodeMP3File(bool HaveFile, const String& WavName) {
  EncodeMP3FileNamed(HaveFile, WavName, WavName);
}

void TMainForm::EncodeMP3FileNamed(bool HaveFile, const String& WavName, const String& ShownName) {
  String mp3;
  if (HaveFile) {
    SaveDialog1->SetFileName(ChangeFileExt(StringReplace(ShownName, "~__", "", 0), ".mp3"));
    SaveDialog1->SetDefaultExt("mp3");
    SaveDialog1->SetFilter("MP3 Sound (*.mp3)|*.mp3");
    const bool chosen = SaveDialog1->Execute();
    SaveDialog1->SetDefaultExt("wav");
    SaveDialog1->SetFilter("Wave Sound (*.wav)|*.wav");
    if (!chosen) return;
    mp3 = SaveDialog1->FileName();
  }
  TMp3Library lib(CodecLibraryPath("Hormat2.dll"));
  if (!lib.Loaded()) {
    Mp3Error("Error loading Encoder Dll - exiting!!");
    return;
  }
  const auto doEnc = lib.Entry<TefDoEnc>("efDoEnc");
  if (doEnc == nullptr) {
    Mp3Error("Error loading Enc function 10!!");
    return;
  }
  TCodecName src, dst;
  SetCodecName(src, HaveFile ? WavName : String());
  SetCodecName(dst, mp3);
  // The encoder's window reports its own errors.
  doEnc(HaveFile ? 2 : 0, &src, &dst);
}

void TMainForm::Decode1Click(TObject*) {
  String wav;
  DecodeMP3File(true, "", wav);
  if (wav.empty()) return;
  if (MessageDlg("Open converted MP3 file ?", mtConfirmation, {mbYes, mbNo}, 0) != mrYes) return;
  gfLastOpen = wav;
  Open1Click(this);
}

void TMainForm::Encode1Click(TObject*) {
  if (!gfWrkStreamOpen) {
    EncodeMP3File(false, "");
    return;
  }
  const String shown = ExtractFileDir(gfWavFileName) + "/~__" + ExtractFileName(gfWavFileName);
  const String folder = Mp3TempFolder(gfDfltTmpDir);
  int fd = -1;
  const String temp = Mp3NewTempFile(folder, "enc", &fd);
  int failure = temp.empty() ? errno : 0;
  if (!temp.empty()) {
    Screen->SetCursor(crHourGlass);
    TFileProg* prog = new TFileProg(this);
    prog->SetCaption("Opening File....");
    prog->StaticText1->SetCaption("Preparing File Streams.....Please Wait...");
    prog->ProgressBar1->SetMin(0);
    prog->ProgressBar1->SetMax(100);
    prog->ProgressBar1->SetStep(10);
    prog->ProgressBar1->SetVisible(false);
    prog->Show();
    prog->StaticText1->Repaint();
    if (!Mp3WriteAll(fd, gWrkStream->Memory(), static_cast<std::size_t>(gWrkStream->Size()))) failure = errno;
    if (::close(fd) != 0 && failure == 0) failure = errno;
    delete prog;
    Screen->SetCursor(crDefault);
  }
  // A copy that could not be written whole is never handed to the encoder; the user learns why.
  if (failure == 0)
    EncodeMP3FileNamed(true, temp, shown);
  else
    Mp3Error("Unable to write temporary file in -\n\r" + folder + "\n\r" + SysErrorMessage(failure) + " !!");
  if (!temp.empty() && FileExists(temp)) DeleteFile(temp);
}
