// The mixer under test: the main window's fixture with the mixer's unit state reset, fixture
// files, and the steps that drive the mixer's popups as the user would.
#pragma once
#include <fstream>
#include <functional>
#include <iterator>
#include <typeinfo>

#include "MainFormFixture.h"
#include "SampleCodec.h"
#include "U_Expand.h"
#include "U_FileProg.h"
#include "U_MixOutFle.h"
#include "U_Mixer.h"
#include "U_SpecDlg.h"

class MixerTest : public MainFormTest {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    MxrMemMode = true;  // as at program start
    TmpDir = Dir + "/tmp";
    ForceDirectories(TmpDir);
  }
  // No box the mixer showed had a progress window standing behind it (an empty window to the
  // user, whose stream step had already ended), and no file dialog had one standing with it.
  void TearDown() override {
    for (std::size_t i = 0; Driver && i < Driver->WindowsAtMessages.size(); ++i)
      for (const TestDriver::TShownWindow& w : Driver->WindowsAtMessages[i])
        EXPECT_TRUE(*w.Type != typeid(TFileProg))
            << "\"" << w.Caption << "\" stood behind \"" << Driver->Messages[i].Text << "\"";
    for (std::size_t i = 0; Driver && i < Driver->WindowsAtFileDialogs.size(); ++i)
      for (const TestDriver::TShownWindow& w : Driver->WindowsAtFileDialogs[i])
        EXPECT_TRUE(*w.Type != typeid(TFileProg)) << "\"" << w.Caption << "\" stood with file dialog " << i;
    MainFormTest::TearDown();
  }

  TMainForm* MakeForm(bool forceFile = false) {
    CreateForm();
    Form->gfDfltTmpDir = TmpDir;
    Form->gfDfltWrkDir = Dir;
    Form->gfOverUSEMem = forceFile;
    Form->N800x6001->SetChecked(true);
    return Form;
  }

  // The mixer opened from the main window (in file mode when FileMode, which it announces),
  // Body run on it, then closed by Cancel, declining to open the last file again.
  void RunMixer(bool FileMode, const std::function<void(ModalHandle&, TMxrDlg*)>& Body) {
    if (FileMode) Driver->expectMessage("Mixer 'Force File Mode' in effect");
    Driver->expectModal<TMxrDlg>([&](ModalHandle& h) {
      auto* m = h.form<TMxrDlg>();
      Body(h, m);
      h.driver().expectMessage("Open the Last Open File ?", mrNo);
      h.click(m->CancelBtn);
    });
    Form->MixFiles1Click(nullptr);
    Driver->verify();
  }

  // Stereo 16-bit 44,100 Hz, Frames frames of (L, R).
  std::string Stereo(const std::string& name, std::size_t frames, int l, int r, std::uint32_t rate = 44100) {
    kvtest::WavSpec s = kvtest::WavSpec::Pcm(2, 16, rate);
    std::vector<std::int32_t> v;
    for (std::size_t i = 0; i < frames; ++i) v.insert(v.end(), {l, r});
    s.SetSamples(v);
    return WriteWav(name, s);
  }

  static std::vector<std::uint8_t> Bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
  }

 public:
  // Opens a file into lane N through its popup.
  // Message: a box the opening shows (answered OK).
  static void OpenLane(ModalHandle& h, TMxrDlg* m, int n, const std::string& path, const char* message = "") {
    m->InpPntBxContextPopup(n);
    h.driver().expectOpenDialog(path);
    if (*message != '\0') h.driver().expectMessage(message);
    KvClickMenu(m->Open1);
  }
  static void LaneMenu(TMxrDlg* m, int n, TMenuItem* item) {
    m->InpPntBxContextPopup(n);
    KvClickMenu(item);
  }
  // The channel chooser answered with what it offers (Add to Output of a stereo or
  // multichannel lane).
  static void ChooserOk(ModalHandle& h) {
    h.driver().expectModal<TSpecDlg1>([](ModalHandle& d) { d.click(d.form<TSpecDlg1>()->OKBtn); });
  }
  // Add to Output of lane N with the chooser answered OK.
  static void AddToOutput(ModalHandle& h, TMxrDlg* m, int n) {
    ChooserOk(h);
    LaneMenu(m, n, m->AddtoOutput1);
  }
  static void OutMenu(TMxrDlg* m, TMenuItem* item) {
    m->OutPntBx1ContextPopup(nullptr);
    KvClickMenu(item);
  }

 protected:
  std::string TmpDir;
};
