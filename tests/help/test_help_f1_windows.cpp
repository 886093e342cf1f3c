// F1 in every window of the editor: each window opened from its launcher, F1 pressed on the
// window itself and on every control the user can reach, and the help context asked for
// compared with the editor's table of help context ids; every id asked for opens a page that
// answers it. A picture of each window beside its help topic goes to <build>/shots/f1-*.png.
#include <QApplication>
#include <QHelpEngine>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AspiTestSupport.h"
#include "EditorLaunch.h"
#include "HelpFixture.h"
#include "LocalMachineKeys.h"
#include "SysUtils.h"
#include "U_AboutBx.h"
#include "U_AudioDev.h"
#include "U_AutoPop.h"
#include "U_AuxPath.h"
#include "U_Chorus_Real.h"
#include "U_Cnvrt.h"
#include "U_DfltDir.h"
#include "U_EQ15_Real.h"
#include "U_EQ3_Real.h"
#include "U_EQ7_Real.h"
#include "U_Echo_Real.h"
#include "U_Expand.h"
#include "U_Fade.h"
#include "U_FleInfo.h"
#include "U_FrcSilen.h"
#include "U_GetFrqDlg.h"
#include "U_HissFltr.h"
#include "U_InsSmpl.h"
#include "U_ManPop.h"
#include "U_MergeFle.h"
#include "U_MixOutFle.h"
#include "U_Mixer.h"
#include "U_ModIndSmpl.h"
#include "U_ModSelRnge.h"
#include "U_New.h"
#include "U_Paste.h"
#include "U_Reverb_Real.h"
#include "U_Ripper2.h"
#include "U_SelModOpt.h"
#include "U_SetVol_Real.h"
#include "U_ShowVol.h"
#include "U_SpecDlg.h"
#include "U_SpecShow.h"
#include "U_SpliFile.h"
#include "U_SplitTrack.h"
#include "U_Stereo_Real.h"
#include "U_SynthEXTDlg.h"
#include "U_SysInfo.h"
#include "VirtualDiscFixture.h"
#include "internal/HelpViewer.h"
#include "internal/QtBridge.h"

namespace {

// A window's help context ids as the editor's table gives them.
struct TF1Ids {
  int Form = 0;      // the window's own (F1 with no control focused)
  int Controls = 0;  // every control's, where the controls carry it rather than the window
  std::map<std::string, int> Named = {};  // a control, and what it holds, with an id of its own
};

// The id F1 should ask for on Control: its own or its nearest named parent's, else the
// controls' or the window's.
int ExpectedId(const TF1Ids& Ids, TControl* Control, TCustomForm* Form) {
  for (TControl* c = Control; c && c != Form; c = c->Parent()) {
    if (auto it = Ids.Named.find(c->Name()); it != Ids.Named.end()) return it->second;
  }
  return Ids.Controls != 0 ? Ids.Controls : Ids.Form;
}

// Every control F1 can be pressed on: those the user reaches with Tab, and the named ones.
void Reachable(TWinControl* Parent, const TF1Ids& Ids, std::vector<TWinControl*>& Out) {
  for (TWinControl* c : Parent->TabList()) {
    if (c->CanFocus() && (c->TabStop() || Ids.Named.count(c->Name()))) Out.push_back(c);
    Reachable(c, Ids, Out);
  }
}

class HelpF1Test : public EditorLaunchTest {
 public:
  TestDriver& D() { return *Driver; }
  std::string Wav(const std::string& Name) const {
    return WriteWav(Name, WithRamp(kvtest::WavSpec::Pcm(2, 16), 20000));
  }
  // The virtual drive serves a disc of two short tracks.
  void UseDisc() {
    kvtest::WriteCdFolder(Dir + "/disc", {300, 300});
    kvtest::UseVirtualDisc(Dir + "/disc");
  }

  // The next modal window is a T: F1 is checked on it as it opens, and again after each of
  // Reveals (which shows more of it); then Then ends it (Cancel when none).
  template <class T>
  void ExpectWindow(TF1Ids Ids, std::function<void(ModalHandle&, T*)> Then = nullptr,
                    std::vector<std::function<void(T*)>> Reveals = {}) {
    const std::string name = ShotName;
    Driver->expectModal<T>([this, Ids, Then, Reveals, name](ModalHandle& h) {
      CheckWindow(h.form(), Ids, name);
      for (std::size_t i = 0; i < Reveals.size(); ++i) {
        Reveals[i](h.form<T>());
        h.pump();
        CheckWindow(h.form(), Ids, name + "-" + std::to_string(i + 2));
      }
      if (Then) {
        Then(h, h.form<T>());
      } else {
        h.close(mrCancel);
      }
    });
  }

 protected:
  std::string ShotName;  // the window's name in its pictures
  std::unique_ptr<QHelpEngineCore> Installed;  // the collection as installed, read only

  // A page of the installed collection by its file name.
  QByteArray InstalledPage(const char* Name) const {
    const QString space = Installed->registeredDocumentations().value(0);
    return Installed->fileData(QUrl(QStringLiteral("qthelp://%1/help/%2").arg(space, QLatin1String(Name))));
  }

  void SetUp() override {
    EditorLaunchTest::SetUp();
    Installed =
        std::make_unique<QHelpEngineCore>(QString::fromStdString(KvInstallHelp(InstallDir + "/Kelvara2")));
    Installed->setReadOnly(true);
    ASSERT_TRUE(Installed->setupData());
    Driver->letHelpShow();
  }
  void TearDown() override {
    EditorLaunchTest::TearDown();
    kvtest::UseVirtualDisc("");
  }

  // Presses F1 with Control focused (null: no control, the window itself); the id asked
  // for, 0 when none. An id asked for must open its page.
  int PressF1(TCustomForm* Form, TWinControl* Control) {
    if (Control) {
      Control->SetFocus();
    } else {
      Form->SetActiveControl(nullptr);
    }
    const std::size_t before = Driver->HelpCalls.size();
    KvPressKey(Form, VK_F1);
    if (Driver->HelpCalls.size() == before) return 0;
    const int id = static_cast<int>(Driver->HelpCalls.back().Data);
    ExpectPage(id);
    return id;
  }

  // A page answers Id, with more than a title; Shown: the help window shows it.
  static void ExpectPage(int Id, bool Shown = true) {
    const QUrl topic = vclhelp::TopicOf(Id);
    ASSERT_TRUE(topic.isValid()) << "no page answers " << Id;
    if (Shown) {
      EXPECT_EQ(vclhelp::CurrentPage(), topic) << Id;
    }
    const QByteArray page = vclhelp::Engine()->fileData(topic);
    EXPECT_TRUE(KvDeclaredHelpIds(page).count(Id)) << Id << " leads to " << topic.toString().toStdString();
    EXPECT_GE(KvVisibleText(page).size(), 200) << topic.toString().toStdString();
  }

  // F1 on the window and on every control it shows now; then a picture of the window beside
  // the help topic of its first control that has one.
  void CheckWindow(TCustomForm* Form, const TF1Ids& Ids, const std::string& Name) {
    SCOPED_TRACE(Name);
    EXPECT_EQ(PressF1(Form, nullptr), Ids.Form) << "the window itself";
    std::vector<TWinControl*> controls;
    Reachable(Form, Ids, controls);
    ASSERT_FALSE(controls.empty());
    TWinControl* shown = nullptr;
    std::vector<std::string> silent;
    for (TWinControl* c : controls) {
      const int id = PressF1(Form, c);
      EXPECT_EQ(id, ExpectedId(Ids, c, Form)) << c->Name();
      if (id != 0 && shown == nullptr) shown = c;
      if (id == 0) silent.push_back(c->Name());
    }
    // The start page names every window where F1 does nothing on a control the user reaches.
    if (!silent.empty()) {
      const QString start = KvVisibleText(InstalledPage("index.html"));
      EXPECT_TRUE(start.contains(QString::fromStdString(Form->Caption())))
          << "F1 does nothing on " << ::testing::PrintToString(silent) << " of \"" << Form->Caption()
          << "\", which the start page does not name";
    }
    if (shown != nullptr && PressF1(Form, shown) != 0) SaveShot(Form, "f1-" + Name + "-" + Form->Name());
  }

  // Opens the menus down to Item as the user does: its title on the menu bar clicked, then
  // each submenu on the way highlighted (which opens it). Item itself is then highlighted, or,
  // when it has a menu of its own, that menu is open with nothing highlighted. The items on
  // the way are enabled for the moment: F1 asks the same of a greyed item.
  void OpenMenuAt(TMenuItem* Item) {
    std::vector<TMenuItem*> chain;
    for (TMenuItem* i = Item; i->Parent() != nullptr; i = i->Parent()) chain.insert(chain.begin(), i);
    ASSERT_FALSE(chain.empty());
    for (TMenuItem* i : chain) {
      MenuEnabled.emplace_back(i, i->Enabled());
      i->SetEnabled(true);
    }
    QMenuBar* bar = vclq::MenuBarOf(Form->Menu());
    ASSERT_NE(bar, nullptr);
    bar->setActiveAction(vclq::MenuActionOf(chain.front()));
    KvPump();
    for (std::size_t i = 1; i < chain.size(); ++i) {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr) << chain[i - 1]->Name() << " did not open";
      menu->setActiveAction(vclq::MenuActionOf(chain[i]));
      KvPump();
    }
  }
  void CloseMenus() {
    while (QWidget* p = QApplication::activePopupWidget()) p->close();
    KvPump();
    for (auto& [item, enabled] : MenuEnabled) item->SetEnabled(enabled);
    MenuEnabled.clear();
  }
  std::vector<std::pair<TMenuItem*, bool>> MenuEnabled;

  static void SaveShot(TCustomForm* Form, const std::string& Name) {
    KvPump();
    QWidget* help = vclhelp::Window();
    QWidget* form = vclq::WidgetOf(Form);
    if (!help || !form) return;
    const QPixmap a = form->grab(), b = help->grab();
    QImage both(a.width() + b.width() + 8, std::max(a.height(), b.height()), QImage::Format_RGB32);
    both.fill(Qt::darkGray);
    QPainter p(&both);
    p.drawPixmap(0, 0, a);
    p.drawPixmap(a.width() + 8, 0, b);
    p.end();
    const char* bin = std::getenv("KV_BINARY_DIR");
    const std::string dir = std::string(bin != nullptr ? bin : KvTestDir().c_str()) + "/shots";
    ForceDirectories(dir);
    EXPECT_TRUE(both.save(QString::fromStdString(dir + "/" + Name + ".png"), "PNG"));
  }
};

// ---------------------------------------------------------------- the dialogs

struct TF1Window {
  TLaunch Launch;
  void (*Script)(HelpF1Test&);
};

class HelpF1Windows : public HelpF1Test, public ::testing::WithParamInterface<TF1Window> {};

void PrintTo(const TF1Window& W, std::ostream* Os) { *Os << W.Launch.Name; }

const TF1Window kWindows[] = {
    {KV_LAUNCH("about", false, About1Click), [](HelpF1Test& t) { t.ExpectWindow<TAboutBox1>({3}); }},
    {KV_LAUNCH_NO_FILE("audio-device", AudioDeviceClick),
     [](HelpF1Test& t) { t.ExpectWindow<TAudioDevDlg>({80}); }},
    {KV_LAUNCH("auto-pop", false, AutoPopFilter1Click),
     [](HelpF1Test& t) {
       t.ExpectWindow<TAutoPopDlg>({0, 54});
     }},
    {KV_LAUNCH("manual-pop", false, ManPopFilterClick),
     [](HelpF1Test& t) {
       t.ExpectWindow<TAutoPopDlg>({55, 55}, [](ModalHandle& h, TAutoPopDlg* d) { h.click(d->OKBtn); });
       t.ExpectWindow<TManPopDlg>({0, 42}, [](ModalHandle& h, TManPopDlg* d) { h.click(d->OKBtn); });
     }},
    {KV_LAUNCH("aux-programs", false, AuxPrograms1Click),
     [](HelpF1Test& t) {
       t.ExpectWindow<TAuxPrgmDlg1>({0,
                                     0,
                                     {{"CDExeEdit1", 8},
                                      {"CDDirEdit1", 8},
                                      {"CDBrwBtn1", 8},
                                      {"MixExeEdit1", 8},
                                      {"MixDirEdit1", 8},
                                      {"MixBrwBtn1", 8}}});
     }},
    {KV_LAUNCH("chorus", false, Chorus1Click),
     [](HelpF1Test& t) {
       t.ExpectWindow<TChorus_Real>({0, 64});
     }},
    {KV_LAUNCH("convert", false, Cnvrt1Click), [](HelpF1Test& t) { t.ExpectWindow<TCnvrtDlg>({5}); }},
    {KV_LAUNCH("convert-8ch", true, Cnvrt1Click), [](HelpF1Test& t) { t.ExpectWindow<TCnvrtDlg>({5}); }},
    {KV_LAUNCH("default-dirs", false, DfltDirsClick),
     [](HelpF1Test& t) { t.ExpectWindow<TDfltDirDlg>({78}); }},
    {KV_LAUNCH("echo", false, Echo1Click),
     [](HelpF1Test& t) {
       t.ExpectWindow<TEcho_Real>({0, 65});
     }},
    {KV_LAUNCH("eq3", false, EQ3Click),
     [](HelpF1Test& t) {
       t.ExpectWindow<TEQ3_Real>({0, 43});
     }},
    {KV_LAUNCH("eq7", false, EQ7Click),
     [](HelpF1Test& t) {
       t.ExpectWindow<TEQ7_Real>({0, 43});
     }},
    {KV_LAUNCH("eq15", false, EQ15Click),
     [](HelpF1Test& t) {
       t.ExpectWindow<TEQ15_Real>({0, 43});
     }},
    {KV_LAUNCH("fade", false, FadeInOut1Click),
     [](HelpF1Test& t) {
       t.ExpectWindow<TFade1>({36, 0, {{"ReductValEdit", 32}, {"PCMChnGrpBx", 32}}});
     }},
    {KV_LAUNCH("silence", false, ForcToSilence1Click),
     [](HelpF1Test& t) {
       t.ExpectWindow<TFrcSilDlg>({0, 0, {{"OkBtn", 35}, {"CancelBtn", 35}, {"PCMChnGrpBx", 32}}});
     }},
    {KV_LAUNCH("frequency", false, GetFreq1Click),
     [](HelpF1Test& t) {
       t.ExpectWindow<TGetFreqDlg1>({67, 0, {{"ChnGrpBx", 32}}},
                                    [](ModalHandle& h, TGetFreqDlg1* d) { h.click(d->OKBtn); });
       t.ExpectWindow<TShowFreqDlg>({67});
     }},
    {KV_LAUNCH("hiss", false, HissFltr1Click), [](HelpF1Test& t) { t.ExpectWindow<THissFlter>({71}); }},
    {KV_LAUNCH("insert-samples", false, InsertSampleData1Click),
     [](HelpF1Test& t) {
       t.ExpectWindow<TInsDlg1>({0, 33, {{"ValEdit", 32}}});
     }},
    {KV_LAUNCH("merge", false, MergeFiles1Click),
     [](HelpF1Test& t) {
       t.D().expectOpenDialogCancel();
       t.ExpectWindow<TMergeFileDlg>({63}, nullptr,
                                     {[](TMergeFileDlg* d) { d->MergTypeRadGrp1->SetItemIndex(1); }});
     }},
    {KV_LAUNCH_NO_FILE("mixer", MixFiles1Click),
     [](HelpF1Test& t) {
       t.ExpectWindow<TMixOutDlg>(
           {70,
            0,
            {{"PCMSRGrp", 10}, {"PCMBitsGrp", 10}, {"PCMChnGrp", 10}, {"EXTSRGrp", 10}, {"EXTBitsGrp", 10}}},
           [](ModalHandle& h, TMixOutDlg* d) {
             d->NewRGrp1->SetItemIndex(1);
             h.close(mrOk);
           },
           {[](TMixOutDlg* d) { d->NewRGrp1->SetItemIndex(0); },
            [](TMixOutDlg* d) { KvClick(d->ExtChkBx); }});
       t.D().expectOpenDialog(t.Wav("out.wav"));
       t.ExpectWindow<TMxrDlg>({70}, [&t](ModalHandle& h, TMxrDlg* m) {
         // The output's expansion window has no topic, nor a parent window to lend one.
         t.ExpectWindow<TExpDlg>({0});
         m->OutPntBx1ContextPopup(nullptr);
         KvClickMenu(m->Expand1);
         h.close(mrCancel);
       });
     }},
    {KV_LAUNCH("modify-range", false, ModifySample1Click),
     [](HelpF1Test& t) {
       t.ExpectWindow<TSlctModOptnDlg>({32, 32}, [](ModalHandle& h, TSlctModOptnDlg* d) {
         d->SlctModOpGrpBx->SetItemIndex(1);
         h.click(d->OKBtn);
       });
       t.ExpectWindow<TModSelRngeDlg>({0, 32});
     }},
    {KV_LAUNCH_AT_CURSOR("modify-individual", false, ModifySample1Click),
     [](HelpF1Test& t) {
       t.ExpectWindow<TModIndSmplDlg>({0, 32});
     }},
    {KV_LAUNCH_AT_CURSOR("modify-individual-8ch", true, ModifySample1Click),
     [](HelpF1Test& t) {
       t.ExpectWindow<TModSelRngeDlg>({0, 32});  // as the channel chooser
     }},
    {KV_LAUNCH_NO_FILE("new-file", New1Click),
     [](HelpF1Test& t) {
       t.ExpectWindow<TNewFleDlg1>({0, 10}, nullptr, {[](TNewFleDlg1* d) {
                                     KvClick(d->ExtChkBx);
                                     KvClick(d->LimitChkBox);
                                   }});
     }},
    {KV_LAUNCH("paste", false, Paste1Click), [](HelpF1Test& t) { t.ExpectWindow<TPasteDlg1>({27}); }},
    {KV_LAUNCH("reverb", false, Reverb1Click),
     [](HelpF1Test& t) {
       t.ExpectWindow<TReverb_Real>({0, 66});
     }},
    {KV_LAUNCH_NO_FILE("rip-cd", Rip1Click),
     [](HelpF1Test& t) {
       t.UseDisc();
       t.ExpectWindow<TRipperDlg>({0, 52});
     }},
    {KV_LAUNCH("setvol", false, SetVol1Click),
     [](HelpF1Test& t) {
       t.ExpectWindow<TSetVol_Real>({0,
                                     0,
                                     {{"GnDlgPnl1", 43},
                                      {"GetMaxBtn", 40},
                                      {"RTPrvBtn", 40},
                                      {"StpBtn", 40},
                                      {"ApplyBtn", 40},
                                      {"CancelBtn", 40}}});
     }},
    {KV_LAUNCH("volume", false, GetVol1Click), [](HelpF1Test& t) { t.ExpectWindow<TShowVol1>({39}); }},
    {KV_LAUNCH("spectrum", false, ShowSpec1Click),
     [](HelpF1Test& t) {
       t.ExpectWindow<TSpecDlg1>({68, 0, {{"ChnGrpBx", 32}}},
                                 [](ModalHandle& h, TSpecDlg1* d) { h.click(d->OKBtn); });
       t.ExpectWindow<TSpecShow1>({68});
     }},
    {KV_LAUNCH("split-file", false, SplitTheFile1Click),
     [](HelpF1Test& t) { t.ExpectWindow<TSplitFileDlg1>({62}); }},
    {KV_LAUNCH_NO_FILE("split-tracks", SplitTracks1Click),
     [](HelpF1Test& t) {
       t.D().expectOpenDialog(t.Wav("tracks.wav"));
       t.ExpectWindow<TSplitTrakDlg>({74, 0, {{"SilThValEdit", 32}}});
     }},
    {KV_LAUNCH("stereolize", false, Stereolize1Click),
     [](HelpF1Test& t) {
       t.ExpectWindow<TStereo_Real>({0, 45});
     }},
    {KV_LAUNCH("surround", false, SynthEXT1Click), [](HelpF1Test& t) { t.ExpectWindow<TSynthEXTDlg>({83}); }},
    {KV_LAUNCH("system-info", false, SystemInfo1Click),
     [](HelpF1Test& t) {
       t.ExpectWindow<TSysInfo1>({0, 0, {{"Button1", 22}, {"DskInfoMemo1", 22}}});
     }},
    {KV_LAUNCH("file-info", false, FileInfo1Click),
     [](HelpF1Test& t) { t.ExpectWindow<TWavFileInfo>({21}); }},
};

TEST_P(HelpF1Windows, F1AsksForTheTableId) {
  const TF1Window& w = GetParam();
  ShotName = w.Launch.Name;
  PrepareLaunch(w.Launch);
  // The auxiliary programs' panels check their paths when the focus leaves them.
  Form->gfCD_Dir = Form->gfMix_Dir = "/bin";
  Form->gfCD_EXE = Form->gfMix_EXE = "sh";
  Form->gfCD_Use = Form->gfMix_Use = true;
  if (std::string(w.Launch.Name) == "paste") Form->Copy1Click(nullptr);
  RegisterLocalMachineKeys();  // as the program's main does, for System Info
  w.Script(*this);
  w.Launch.Launch(Form);
}

INSTANTIATE_TEST_SUITE_P(Windows, HelpF1Windows, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<TF1Window>& i) {
                           return KvLaunchTestName(i.param.Launch);
                         });

// ---------------------------------------------------------------- the main window and its menus

struct TMenuId {
  const char* Item;
  int Id;
};

const TMenuId kMenuIds[] = {
    {"File1", 9},
    {"New1", 10},
    {"Open1", 11},
    {"Close1", 12},
    {"Save1", 13},
    {"SaveAs1", 14},
    {"SavSelAS", 50},
    {"Cnvrt1", 5},
    {"Rip1", 52},
    {"Encode1", 53},
    {"Decode1", 76},
    {"Exit1", 15},
    {"Edit1", 24},
    {"Undo1", 60},
    {"Cut1", 25},
    {"Copy1", 26},
    {"Paste1", 27},
    {"Delete1", 28},
    {"ClearClipboard1", 29},
    {"SelectAll1", 30},
    {"Effects1", 31},
    {"ModifySample1", 32},
    {"InsertSampleData1", 33},
    {"TrunCDRSect1", 34},
    {"SplitTheFile1", 62},
    {"MergeFiles1", 63},
    {"MixFiles1", 70},
    {"SplitTracks1", 74},
    {"ForcToSilence1", 35},
    {"FadeInOut1", 36},
    {"CrossFade1", 37},
    {"SwapChannels1", 38},
    {"Chorus1", 64},
    {"Echo1", 65},
    {"Reverb1", 66},
    {"GetVol1", 39},
    {"SetVol1", 40},
    {"Equalizers1", 43},
    {"EQ3", 43},
    {"EQ7", 43},
    {"EQ15", 43},
    {"Stereolize1", 45},
    {"GetFreq1", 67},
    {"ShowSpec1", 68},
    {"SepEXTChns1", 81},
    {"CmbEXTChns1", 82},
    {"SynthEXT1", 83},
    {"Filters1", 41},
    {"AutoPopFilter1", 54},
    {"ManPopFilter", 55},
    {"HissFltr1", 71},
    {"View1", 20},
    {"FileInfo1", 21},
    {"SystemInfo1", 22},
    {"CursorFrame1", 23},
    {"WholeFile1", 61},
    {"Options1", 4},
    {"OnTopItem1", 6},
    {"SavLast1", 7},
    {"AutoTrunc", 56},
    {"UseXP", 77},
    {"ShowHintMnu", 58},
    {"DfltDirs", 78},
    {"AuxPrograms1", 8},
    {"MixSz1", 69},
    {"N640x4801", 69},
    {"N800x6001", 69},
    {"N1024x7681", 69},
    {"NDesktop", 69},
    {"MxrOverUseMem", 79},
    {"AudioDevice", 80},
    {"ShowTimeorSamples1", 72},
    {"UseRecInd1", 75},
    {"ResetAudioDevice1", 59},
    {"Help1", 1},
    {"KelvaroHelp1", 2},
    {"About1", 3},
};

TEST_F(HelpF1Test, F1OnTheMainWindowAndOnEveryMenuAndMenuItemAsksForTheTableId) {
  ShotName = "main-window";
  CreateForm();
  OpenWav("f.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 20000));
  Form->Show();
  KvPump();
  CheckWindow(Form,
              {99,
               0,
               {{"EditPanel1", 16},
                {"PosEdit1", 17},
                {"SizeEdit2", 18},
                {"ZoomEdit1", 19},
                {"LeftStaticText1", 84},
                {"RightStaticText1", 84},
                {"WavPnl1", 72},
                {"ClipPnl1", 75}}},
              ShotName);

  for (const TMenuId& m : kMenuIds) {
    SCOPED_TRACE(m.Item);
    auto* item = dynamic_cast<TMenuItem*>(Form->FindComponent(m.Item));
    ASSERT_NE(item, nullptr);
    OpenMenuAt(item);
    const std::size_t before = Driver->HelpCalls.size();
    QWidget* open = QApplication::activePopupWidget();
    ASSERT_NE(open, nullptr);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(open, &f1);  // where the keys go while a menu is open
    CloseMenus();
    ASSERT_EQ(Driver->HelpCalls.size(), before + 1);
    EXPECT_EQ(Driver->HelpCalls.back().Data, m.Id);
    ExpectPage(m.Id);
  }
}

// "Nothing to Change !!" comes after the conversion window has closed and ends the command:
// its page tells that, rather than sending the user to the window's controls.
TEST_F(HelpF1Test, TheConversionPageSaysNothingToChangeEndsTheCommand) {
  PrepareLaunch(KV_LAUNCH("convert", false, Cnvrt1Click));
  Driver->expectModal<TCnvrtDlg>([](ModalHandle& h) { h.click(h.form<TCnvrtDlg>()->OKBtn); });
  Driver->expectMessage("Nothing to Change !!");
  Form->Cnvrt1Click(nullptr);
  Driver->verify();  // and no window after it

  static const QRegularExpression row(
      QStringLiteral(R"re(<td>"Nothing to Change !!"</td>\s*<td>(.*?)</td>)re"),
      QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch m = row.match(QString::fromUtf8(InstalledPage("format-conversion.html")));
  ASSERT_TRUE(m.hasMatch());
  const QString says = m.captured(1).simplified();
  EXPECT_TRUE(says.contains(QLatin1String("has closed"))) << says.toStdString();
  EXPECT_FALSE(says.contains(QLatin1String("Cancel"))) << says.toStdString();
}

}  // namespace
