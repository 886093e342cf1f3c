// The codec libraries: their start-up identity check, and the MP3 commands (least bodies
// until the MP3 commands are built: nothing is decoded or encoded yet).
#include <unistd.h>

#include <climits>

#include "CodecContract.h"
#include "SysUtils.h"
#include "U_Main.h"

namespace {

String Mp3ExeFolder() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  buf[n] = '\0';
  return ExtractFileDir(String(buf));
}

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

}  // namespace

String TMainForm::CodecLibraryPath(const String& DllName) const {
  // The install folder's program folder first, else the running program's folder; never
  // the current folder.
  const String installed = gfInstallDir + "/Kelvara2/" + DllName;
  if (!gfInstallDir.empty() && ModuleFileExists(installed)) return installed;
  const String beside = Mp3ExeFolder() + "/" + DllName;
  if (ModuleFileExists(beside)) return beside;
  return "";
}

void TMainForm::CheckCodecLibraries() {
  const TMp3Check dec =
      Mp3CheckLibrary(CodecLibraryPath("Hordel2.dll"), "efGetDecVer", kDecIdWords, false, kDecMinVersion);
  gfDecoderOK = dec == TMp3Check::Passed;
  if (dec == TMp3Check::Failed) MessageDlg("Invalid or Corrupted Decoding Dll - Disabling!!", mtError, {mbOK}, 0);
  Decode1->SetEnabled(gfDecoderOK);
  OpenDialog1->SetFilter(gfDecoderOK ? "Wave Sound (*.wav),   Mpeg Audio (*.mp3)|*.wav;*.mp3|Wave Sound "
                                       "(*.wav)|*.wav|Mpeg Audio (*.mp3)|*.mp3"
                                     : "Wave Sound (*.wav)|*.wav");
  const TMp3Check enc =
      Mp3CheckLibrary(CodecLibraryPath("Hormat2.dll"), "efGetEncVer", kEncIdWords, true, kEncVersion);
  gfEncoderOK = enc == TMp3Check::Passed;
  if (enc == TMp3Check::Failed) MessageDlg("Invalid or Corrupted Encoding Dll - Disabling!!", mtError, {mbOK}, 0);
  Encode1->SetEnabled(gfEncoderOK);
}

void TMainForm::DecodeMP3File(bool, const String&, String& WavName) { WavName = ""; }
void TMainForm::EncodeMP3File(bool, const String&) {}
bool TMainForm::TestMP3Valid(const String&) { return true; }
void TMainForm::Decode1Click(TObject*) {}
void TMainForm::Encode1Click(TObject*) {}
