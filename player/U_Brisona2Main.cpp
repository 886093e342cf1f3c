// Start-up, settings, options, the about box and shut-down of the player's main window.
#include "U_Brisona2Main.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <functional>

#include "PlayerMath.h"
#include "Registry.h"
#include "StyleManifest.h"
#include "SysUtils.h"
#include "U_Brisona2About.h"
#include "WinKernel.h"

// Set by the first main window constructed and cleared by its destructor; the about box reads
// InstallDir through it.
TMainForm1* MainForm1 = nullptr;

namespace {

void MainError(const String& Text) { MessageDlg(Text, mtError, {mbOK}, 0); }

// A first run (the key holds nothing but the installer's "InstallDir") writes the six first-run
// values. Otherwise each of them that is absent, or not stored as its kind (a line the recovery
// of a damaged file dropped, an edit by hand), gets its first-run value written at once, the
// others kept; their names are returned.
std::vector<String> PlayerFillAbsent(TRegistry& Reg) {
  std::vector<String> names;
  Reg.GetValueNames(names);
  // Also true for an empty key, since all_of over no names holds; a first run writes all six
  // values and returns an empty list.
  const bool firstRun =
      std::all_of(names.begin(), names.end(), [](const String& n) { return SameText(n, "InstallDir"); });
  // SaveSettings stores each slider position plus 16, so nine 16s are every slider at position 0.
  const Byte sixteen[9] = {16, 16, 16, 16, 16, 16, 16, 16, 16};
  Integer flag = 0;
  Byte eq[9];
  // Each entry pairs a presence test with its first-run write; flag and eq only receive the test
  // reads, which fail for a value of another kind or, for SavedEqVals, another size.
  const struct {
    const char* Name;
    std::function<bool()> Present;
    std::function<void()> Write;
  } values[] = {
      {"PlayerSaveLast", [&] { return RegTryReadInteger(Reg, "PlayerSaveLast", flag); },
       [&] { Reg.WriteBool("PlayerSaveLast", false); }},
      {"PlayerSavedName", [&] { return Reg.GetDataType("PlayerSavedName") == rdString; },
       [&] { Reg.WriteString("PlayerSavedName", ""); }},
      {"PlayerSaveEq", [&] { return RegTryReadInteger(Reg, "PlayerSaveEq", flag); },
       [&] { Reg.WriteBool("PlayerSaveEq", false); }},
      {"SavedEqVals", [&] { return RegTryReadBinary(Reg, "SavedEqVals", eq, 9); },
       [&] { Reg.WriteBinaryData("SavedEqVals", sixteen, 9); }},
      {"UseXp", [&] { return RegTryReadInteger(Reg, "UseXp", flag); }, [&] { Reg.WriteBool("UseXp", true); }},
      {"Lock", [&] { return RegTryReadInteger(Reg, "Lock", flag); }, [&] { Reg.WriteBool("Lock", false); }},
  };
  std::vector<String> reset;
  for (const auto& v : values) {
    if (!firstRun && v.Present()) continue;
    v.Write();
    if (!firstRun) reset.emplace_back(v.Name);
  }
  return reset;
}

}  // namespace

TMainForm1::TMainForm1(TComponent* AOwner) : TForm(AOwner) {
  // Only the first instance becomes the global; a second window leaves MainForm1 pointing at the
  // first.
  if (MainForm1 == nullptr) MainForm1 = this;
  SetName("MainForm1");
  SetCaption("Veltrix Brisona2...");
  SetPosition(poScreenCenter);
  SetBorderStyle(bsSingle);
  SetBorderIcons({biSystemMenu, biMinimize});
  SetClientWidth(626);
  SetClientHeight(369);
  BuildMenus();
  BuildTopControls();
  BuildEqualizer();
  BuildPlaylistArea();
  DrawPictures();
  WireHandlers();
  // The form's events are hooked up after the controls are built and before DoCreate, the last
  // step.
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnActivate = [this](TObject* s) { FormActivate(s); };
  OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  DoCreate();
}

TMainForm1::~TMainForm1() {
  DoDestroy();
  // A run that ended without FormClose (a termination at start-up) still lets go of the
  // device and the decoder.
  if (!FClosing) {
    Queue.CloseAudioOut();
    CloseDecoderHandles();
    if (pDecGfp != nullptr && efDispose_pDecGfp != nullptr) efDispose_pDecGfp();
    if (hHordel2 != nullptr) FreeLibrary(hHordel2);
  }
  if (MainForm1 == this) MainForm1 = nullptr;
}

void TMainForm1::WndProc(TMessage& Message) {
  // Wave-output completion messages go to the player's own handler and are not passed on to the
  // form.
  if (Message.Msg == MM_WOM_DONE) {
    WavOutBuffDone(Message);
    return;
  }
  TForm::WndProc(Message);
}

String TMainForm1::CodecLibraryPath(const String& DllName) const {
  // The install folder's program folder first, else the running program's folder; never the
  // current folder, where anyone could have put a library of that name.
  const String installed = InstallDir + "/Brisona2/" + DllName;
  // When the file is not in the install folder, the program folder's path is returned whether or
  // not the file exists there, and LoadLibrary then reports the failure.
  if (!InstallDir.empty() && ModuleFileExists(installed)) return installed;
  return ProgramFolder() + "/" + DllName;
}

void TMainForm1::FormCreate(TObject*) {
  // A settings failure requests termination but does not return here, so the decoder is still
  // bound below.
  if (LoadSettings() < 0) Application->Terminate();
  if (!BindDecoder()) return;
  // A nonzero result is a failed start; any partly made decoder state is disposed of and the
  // pointer cleared, so later code such as the Seeking reset below skips it.
  if (efInitDecoder(&pDecGfp) != 0) {
    MainError("FATAL Decoder Startup Error #100");
    if (pDecGfp != nullptr) efDispose_pDecGfp();
    pDecGfp = nullptr;  // never used after a failed start
    Application->Terminate();
  }
  CheckEncoder();
  VxSlider = new TVxSlider(this);
  VxSlider->SetName("VxSlider");
  VxSlider->SetParent(this);
  VxSlider->SetThumb(ThmbImg1->Picture()->Bitmap());
  VxSlider->SetThumbClk(ThmbClkImg1->Picture()->Bitmap());
  VxSlider->SetThumbHL(ThmbHLImg1->Picture()->Bitmap());
  VxSlider->SetTrack(TrkImg1->Picture()->Bitmap());
  VxSlider->SetMinimum(0);
  VxSlider->SetMaximum(400);
  VxSlider->SetBounds(8, 48, TrkImg1->Picture()->Bitmap()->Width(), TrkImg1->Picture()->Bitmap()->Height());
  VxSlider->OnChange = [this](TObject* s) { VxSliderChange(s); };
  VxSlider->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    VxSliderMouseDown(s, b, sh, x, y);
  };
  VxSlider->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    VxSliderMouseUp(s, b, sh, x, y);
  };
  // dbVal must exist before FormActivate indexes it.
  dbVal = MakeDbVal();
  // The sliders were set by the settings before the table existed; the factors are ready from
  // here on, not only once the window has been activated.
  FormActivate(nullptr);
  NeedOpenDlg = true;
  PlayTheList = IsOpen = EqOn = PlyLstOn = DoPrev = false;
  EqPnl1->SetEnabled(false);
  EqPnl1->SetVisible(false);
  VxSlider->MDragging = false;
  VxSlider->SetEnabled(false);
  SavedPos = 0;
  SeekOffset = 0;
  if (pDecGfp != nullptr) pDecGfp->Seeking = 0;
  WasPlaying = IsPaused = IsRewinding = false;
  // Starts the window at 362 by 280, smaller than the designed client area.
  SetHeight(280);
  SetWidth(362);
}

bool TMainForm1::BindDecoder() {
  hHordel2 = LoadLibrary(CodecLibraryPath("Hordel2.dll").c_str());
  if (hHordel2 == nullptr) {
    MainError("Error loading Decoder Dll - exiting!!");
    Halt(1);  // ends the process at once
    return false;
  }
  const auto fail = [this](const String& Text) {
    MainError(Text);
    FreeLibrary(hHordel2);
    hHordel2 = nullptr;
    Halt(1);  // ends the process at once
    return false;
  };
  auto getVer = reinterpret_cast<TefGetDecVer>(GetProcAddress(hHordel2, "efGetDecVer"));
  if (getVer == nullptr) return fail("Error loading Decc func100 - exiting!!");
  std::uint32_t w[4] = {0, 0, 0, 0};
  const std::int32_t ver = getVer(&w[0], &w[1], &w[2], &w[3]);
  // The decoder may be any version from kDecMinVersion up, while CheckEncoder needs the encoder's
  // exact version; both need all four identity words equal.
  bool ok = ver >= kDecMinVersion;
  for (int i = 0; i < 4; ++i) ok = ok && w[i] == kDecIdWords[i];
  if (!ok) return fail("Invalid or Corrupted Decoding Dll - exiting!!");
  // Stores the looked-up address in Entry, cast to Entry's own function-pointer type, and reports
  // whether the name was found.
  const auto bind = [this](auto& Entry, const char* Name) {
    Entry = reinterpret_cast<std::remove_reference_t<decltype(Entry)>>(GetProcAddress(hHordel2, Name));
    return Entry != nullptr;
  };
  if (!bind(efInitDecoder, "efInitDecoder")) return fail("Error loading function 1!!");
  if (!bind(efDispose_pDecGfp, "efDispose_pDecGfp")) return fail("Error loading function 2!!");
  if (!bind(efInitDecoder2, "efInitDecoder2")) return fail("Error loading function 3!!");
  if (!bind(efInitOutFile2, "efInitOutFile2")) return fail("Error loading function 4!!");
  if (!bind(efDecoder, "efDecoder")) return fail("Error loading function 5!!");
  if (!bind(efDecodePlayChunk, "efDecodePlayChunk")) return fail("Error loading function 6!!");
  if (!bind(efRewindPlay, "efRewindPlay")) return fail("Error loading function 7!!");
  if (!bind(efDecodeSeek, "efDecodeSeek")) return fail("Error loading function 8!!");
  return true;
}

void TMainForm1::CheckEncoder() {
  // The encoder library is loaded only to check its version and identity, then freed again at
  // once; EncDllFound alone decides whether the encode button is enabled.
  EncDllFound = false;
  HMODULE lib = LoadLibrary(CodecLibraryPath("Hormat2.dll").c_str());
  if (lib == nullptr) {
    MainError("Error loading Encoding Dll - disabling Encoder!!");
  } else {
    auto getVer = reinterpret_cast<TefGetEncVer>(GetProcAddress(lib, "efGetEncVer"));
    if (getVer == nullptr) {
      MainError("Error loading Enc func100 - disabling Encoder!!");
    } else {
      std::uint32_t w[4] = {0, 0, 0, 0};
      const std::int32_t ver = getVer(&w[0], &w[1], &w[2], &w[3]);
      bool ok = ver == kEncVersion;
      for (int i = 0; i < 4; ++i) ok = ok && w[i] == kEncIdWords[i];
      if (ok)
        EncDllFound = true;
      else
        MainError("Invalid or Corrupted Encoding Dll - disabling Encoder!!");
    }
    FreeLibrary(lib);
  }
  EncSpdBtn1->SetEnabled(EncDllFound);
}

void TMainForm1::FormActivate(TObject*) {
  for (int i = 0; i < 9; ++i) {
    // The seven bands index dbVal from 15 and the two gain sliders from 19, counting down with
    // position: a band at position 3 reads dbVal[12], a gain at position 2 reads dbVal[17].
    const int base = i < 7 ? 15 : 19;
    EqGains[static_cast<std::size_t>(i)] = dbVal[static_cast<std::size_t>(base - EqSlider(i)->Position())];
  }
}

int TMainForm1::LoadSettings() {
  const auto resetAll = [this] {
    PlayerSavLast = false;
    SavEq = false;
    MP3PlayerFileName.clear();
  };
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  try {
    bool opened = reg.OpenKey(kPlayerKey, false);
    // A fresh settings folder, or a file that cannot be read: the key is made here, as the
    // install step would have made it (in memory only, for a file that cannot be read).
    const String installed = ProgramInstallDir();
    if (!opened && !installed.empty()) opened = reg.OpenKey(kPlayerKey, true);
    if (!opened) {
      const String notice = RegistryTakeNotice();
      if (!notice.empty()) MessageDlg(notice, mtWarning, {mbOK}, 0);
      MainError("Registry Open Error!!!");
      // Any failure leaves both save flags off and no remembered file name, and returns -1 so
      // FormCreate requests termination.
      resetAll();
      return -1;
    }
    // Missing or mistyped values get their first-run values written before anything is read, and
    // the notice built from their names is shown when it is not empty.
    const String notice = RegistryStartNotice(PlayerFillAbsent(reg));
    if (!notice.empty()) MessageDlg(notice, mtWarning, {mbOK}, 0);
    // Without "InstallDir" the install folder is the one this program runs from, recorded.
    InstallDir = RegReadStringDef(reg, "InstallDir", "");
    // Install folder order: the stored value, else the program's install folder, which is then
    // stored, else the current folder, which is not stored.
    if (InstallDir.empty() && !installed.empty()) {
      InstallDir = installed;
      reg.WriteString("InstallDir", InstallDir);
    }
    if (InstallDir.empty()) InstallDir = GetCurrentDir();
    // A value of another kind counts as absent: its first-run value; the close writes a good one.
    PlayerSavLast = RegReadBoolDef(reg, "PlayerSaveLast", false);
    // The remembered file name is read only when saving the last file is on.
    MP3PlayerFileName = PlayerSavLast ? RegReadStringDef(reg, "PlayerSavedName", "") : String();
    SaveLastOpen1->SetChecked(PlayerSavLast);
    SavEq = RegReadBoolDef(reg, "PlayerSaveEq", false);
    if (SavEq) {
      LockSlider = RegReadBoolDef(reg, "Lock", false);
      ShowLockState();
      std::array<Byte, 9> v{16, 16, 16, 16, 16, 16, 16, 16, 16};  // kept when of another kind or size
      RegTryReadBinary(reg, "SavedEqVals", v.data(), 9);
      SetEqPositions(v);
    } else {
      // Without saved equalizer settings LockSlider is set true and every slider gets the stored
      // value 16, position 0.
      LockSlider = true;
      SetEqPositions({16, 16, 16, 16, 16, 16, 16, 16, 16});
    }
    SaveEqSettings1->SetChecked(SavEq);
    // UseXp falls back to true when unreadable, matching its first-run value.
    UseXPStyle1->SetChecked(RegReadBoolDef(reg, "UseXp", true));
    reg.CloseKey();
  } catch (const ERegistryException&) {
    MainError("Registry Open Error!!!");
    resetAll();
    return -1;
  }
  return 1;
}

int TMainForm1::SaveSettings() {
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  // Never creates the key: returns -2 when it is missing, -1 when a write throws, and 0 when
  // everything was written.
  if (!reg.KeyExists(kPlayerKey)) {
    MainError("Can NOT Open Brisona2 Registry!!!");
    return -2;
  }
  try {
    reg.OpenKey(kPlayerKey, false);
    reg.WriteBool("PlayerSaveLast", PlayerSavLast);
    reg.WriteString("PlayerSavedName", PlayerSavLast ? MP3PlayerFileName : String());
    reg.WriteBool("PlayerSaveEq", SavEq);
    // With equalizer saving off, Lock and SavedEqVals keep whatever was last stored.
    if (SavEq) {
      reg.WriteBool("Lock", LockSlider);
      Byte v[9];
      // Position plus 16: a slider at -4 is stored as 12; LoadSettings later hands these bytes to
      // SetEqPositions.
      for (int i = 0; i < 9; ++i) v[i] = static_cast<Byte>(EqSlider(i)->Position() + 16);
      reg.WriteBinaryData("SavedEqVals", v, 9);
    }
    reg.WriteBool("UseXp", UseXPStyle1->Checked());
    reg.CloseKey();
  } catch (const ERegistryException&) {
    MainError("Can NOT Open Registry!!!");
    return -1;
  }
  return 0;
}

void TMainForm1::SaveLastOpen1Click(TObject*) {
  // Only the field changes here; it reaches the settings when the window closes.
  SaveLastOpen1->SetChecked(!SaveLastOpen1->Checked());
  PlayerSavLast = SaveLastOpen1->Checked();
}

void TMainForm1::SaveEqSettings1Click(TObject*) {
  SaveEqSettings1->SetChecked(!SaveEqSettings1->Checked());
  SavEq = SaveEqSettings1->Checked();
}

void TMainForm1::UseXPStyle1Click(TObject*) {
  MessageDlg(
      "Enabling/Disabling XP Style Controls REQUIRES that Brisona2\n\rbe closed and restarted before the "
      "effects are visible !!",
      mtInformation, {mbOK}, 0);
  // The manifest in the current folder is switched off by renaming it to the .mani name, and
  // switched on by renaming it back or, when no .mani file is there, by writing a new one.
  const String m = GetCurrentDir() + "/Brisona2.exe.manifest";
  const String d = GetCurrentDir() + "/Brisona2.exe.mani";
  if (UseXPStyle1->Checked()) {
    UseXPStyle1->SetChecked(false);
    if (FileExists(m)) RenameFile(m, d);
    return;
  }
  UseXPStyle1->SetChecked(true);
  if (FileExists(d)) {
    RenameFile(d, m);
    return;
  }
  std::ofstream out(m, std::ios::binary | std::ios::trunc);
  out << StyleManifestText("Veltrix.Brisona2.Brisona2", "A compact MP3 player");
  out.close();
  // The stream's state after close covers both a failed open and a failed write.
  if (!out) MainError("I/O error writing " + m);
}

void TMainForm1::About1Click(TObject*) {
  // Shown modally, then deleted at once, so each opening builds the dialog and reloads its
  // picture.
  auto* dlg = new TAboutDlg(this);
  dlg->ShowModal();
  delete dlg;
}

void TMainForm1::Exit1Click(TObject*) { Close(); }

void TMainForm1::FormCloseQuery(TObject*, bool& CanClose) {
  // Closing is refused while output is active, paused, or marked as playing; the user must stop
  // first.
  if (PlayActive() || WasPlaying || IsPaused) {
    MessageDlg("Playing Audio in Progress !    \n\rMust Click Stop before exiting !!!", mtConfirmation,
               {mbOK}, 0);
    CanClose = false;
    return;
  }
  CanClose = true;
}

void TMainForm1::FormClose(TObject*, TCloseAction&) {
  // Set first so the destructor does not release the device and decoder a second time.
  FClosing = true;
  SaveSettings();
  CloseAudioOut();
  CloseDecoderHandles();
  if (pDecGfp != nullptr && efDispose_pDecGfp != nullptr) efDispose_pDecGfp();
  // Pointers and handles are cleared after release so nothing later uses them.
  pDecGfp = nullptr;
  if (hHordel2 != nullptr) FreeLibrary(hHordel2);
  hHordel2 = nullptr;
}

void TMainForm1::CloseDecoderHandles() {
  if (pDecGfp == nullptr) return;
  // Descriptors above 0 are closed and reset to 0, which this code treats as no file open.
  if (pDecGfp->hInFile > 0) ::close(pDecGfp->hInFile);
  pDecGfp->hInFile = 0;
  if (pDecGfp->hOutFile > 0) ::close(pDecGfp->hOutFile);
  pDecGfp->hOutFile = 0;
}
