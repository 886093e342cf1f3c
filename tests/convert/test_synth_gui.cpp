// Surround synthesis through the main window: the set-up pages, the pipeline in memory and
// file mode, the straight modes, the refusals; the temporary folder ends empty every time.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <typeinfo>

#include "EqParallel.h"
#include "LayoutCheck.h"
#include "MainFormFixture.h"
#include "ReadFaults.h"
#include "StreamBlocks.h"
#include "SysUtils.h"
#include "Thread.h"
#include "U_SynthEXTDlg.h"
#include "WinKernel.h"

namespace synth_gui {

kvtest::WavSpec Source(std::uint16_t Bits, std::size_t Frames, bool SilentRight = false) {
  kvtest::WavSpec s = Bits == 16 ? kvtest::WavSpec::Pcm(2, 16) : kvtest::WavSpec::Extensible(2, 24, 0x3);
  const double full = Bits == 16 ? 20000 : 5000000;
  std::vector<std::int32_t> v;
  for (std::size_t i = 0; i < Frames; ++i) {
    v.push_back(static_cast<std::int32_t>(full * std::sin(i * 0.07) + full / 3 * std::sin(i * 0.011)));
    v.push_back(SilentRight ? 0 : static_cast<std::int32_t>(full * std::sin(i * 0.13)));
  }
  s.SetSamples(v);
  return s;
}

class SynthGuiTest : public MainFormTest {
 protected:
  std::string Tmp;
  void SetUp() override {
    MainFormTest::SetUp();
    CreateForm();
    Tmp = KvMakeTempSubdir("synthtmp");
    Form->gfDfltTmpDir = Tmp;
  }
  void TearDown() override {
    KvSetMemoryFiguresForTests({});
    // No box and no file dialog of a run came up with the progress window showing: it would
    // stand over the dialog (the save dialog's title and folder row), or empty behind a box.
    const auto progressAt = [](const std::vector<TestDriver::TShownWindow>& Shown) {
      return std::any_of(Shown.begin(), Shown.end(),
                         [](const TestDriver::TShownWindow& w) { return *w.Type == typeid(TSynthEXTDlg); });
    };
    for (std::size_t i = 0; Driver && i < Driver->WindowsAtFileDialogs.size(); ++i)
      EXPECT_FALSE(progressAt(Driver->WindowsAtFileDialogs[i]))
          << "the progress window stood with file dialog " << i;
    for (std::size_t i = 0; Driver && i < Driver->TitleFaults.size(); ++i)
      EXPECT_TRUE(*Driver->TitleFaults[i].Type != typeid(TSynthEXTDlg)) << Driver->TitleFaults[i].Fault;
    for (std::size_t i = 0; Driver && i < Driver->WindowsAtMessages.size(); ++i)
      EXPECT_FALSE(progressAt(Driver->WindowsAtMessages[i]))
          << "the progress window stood with \"" << Driver->Messages[i].Text << "\"";
    MainFormTest::TearDown();
  }
  // The progress window as the run shows it: its whole title, its texts; a picture of it.
  static void LookAtProgress(const std::string& Shot) {
    for (int i = 0; i < Screen->FormCount(); ++i) {
      if (auto* d = dynamic_cast<TSynthEXTDlg*>(Screen->Forms(i))) {
        EXPECT_TRUE(d->Showing());
        EXPECT_EQ(KvTitleFault(d), "");
        KvSaveShot(d, Shot);
        return;
      }
    }
    ADD_FAILURE() << "no progress window";
  }
  bool TmpEmpty() const { return std::filesystem::is_empty(Tmp); }
  // The names in the test's folder: what a run that fails must leave as it was.
  std::set<std::string> DirFiles() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Dir)) names.insert(e.path().filename().string());
    return names;
  }
  // Physical memory of Avail() bytes, everything else plenty.
  static void PhysicalMemory(std::function<UInt64()> Avail) {
    KvSetMemoryFiguresForTests([Avail](KvMemoryFigures& f) {
      f = {};
      f.TotalPhys = f.AvailPhys = Avail();
      f.TotalPageFile = f.AvailPageFile = 1u << 30;
      f.TotalVirtual = f.AvailVirtual = 1ull << 40;
      return true;
    });
  }
  static void LimitPhysicalMemory(UInt64 Avail) {
    PhysicalMemory([Avail] { return Avail; });
  }
  // Avail bytes once the run has written its temporaries, plenty before: the run's own
  // check passes and the combination's memory test meets the shortage.
  void LimitMemoryOnceTempsExist(UInt64 Avail) {
    PhysicalMemory([this, Avail] { return TmpEmpty() ? UInt64{1} << 32 : Avail; });
  }
  // The set-up dialog: room page confirmed, layout and reverb chosen, OK.
  void ExpectSetup(int Layout, int Reverb) {
    Driver->expectModal<TSynthEXTDlg>([=](ModalHandle& h) {
      auto* d = h.form<TSynthEXTDlg>();
      h.click(d->RmSzOkBtn);
      d->ChRGrp->SetItemIndex(Layout);
      d->EchRvbRGrp->SetItemIndex(Reverb);
      h.click(d->OKBtn);
    });
  }
  // The set-up, then the pipeline.
  void RunSurround(int Layout, int Reverb, const std::string& Out) {
    ExpectSetup(Layout, Reverb);
    if (Out.empty())
      Driver->expectSaveDialogCancel();
    else
      Driver->expectSaveDialog(Out);
    Form->SynthEXT1Click(nullptr);
  }
};

// Answers through the driver; when the save dialog is asked (every channel is in its
// temporary by then, and only the combination reads them after it) reads of the temporaries
// whose path holds Part fail from byte From on, as a bad sector fails them.
class TFailReadsAtSave : public KvDriverInFront {
 public:
  TFailReadsAtSave(TestDriver& d, std::string Part, std::int64_t From)
      : KvDriverInFront(d), P(std::move(Part)), F(From) {}
  bool FileDialog(TFileDialogRequest& r) override {
    Fault = std::make_unique<KvReadFaultScope>(P, EIO, F);
    return Driver().FileDialog(r);
  }
  std::unique_ptr<KvReadFaultScope> Fault;

 private:
  std::string P;
  std::int64_t F;
};

std::vector<std::int32_t> Column(const std::vector<std::uint8_t>& b, std::size_t Hdr, int Count, int Bytes,
                                 int Ch) {
  std::vector<std::int32_t> v;
  for (std::size_t i = Hdr + static_cast<std::size_t>(Ch * Bytes); i + Bytes <= b.size();
       i += static_cast<std::size_t>(Count * Bytes)) {
    std::int32_t x = b[i] | (b[i + 1] << 8);
    if (Bytes == 3) x |= b[i + 2] << 16;
    v.push_back(x);
  }
  return v;
}

}  // namespace synth_gui

using namespace synth_gui;

TEST_F(SynthGuiTest, SetupPagesScaleAndPositions) {
  OpenWav("song.wav", Source(16, 100));
  Driver->expectModal<TSynthEXTDlg>([](ModalHandle& h) {
    auto* d = h.form<TSynthEXTDlg>();
    EXPECT_FALSE(MainForm->Visible());
    EXPECT_EQ(d->Width(), 474);
    KvSaveShot(d, "synth_room_page");
    // Before the room is confirmed a slider changes only its text.
    d->FLLWTrkBr->SetPosition(5);
    EXPECT_EQ(d->FLLWSTxt->Caption(), "5 ft.");
    EXPECT_EQ(d->SpkrLoc[spFL].X, 0);
    d->RmWidthTrkBr->SetPosition(200);
    EXPECT_EQ(d->RmWidthEdit->Text(), "200");
    h.click(d->RmSzOkBtn);
    EXPECT_EQ(d->Width(), 760);
    EXPECT_FLOAT_EQ(d->ScaleFact, 2.0f);
    EXPECT_EQ(d->RmSzSTxt->Caption(), "Room Size: 200 ft. Wide by 50 ft. Deep.");
    EXPECT_EQ(d->GSzSTxt1->Caption(), "20.00ft x 20.00ft");
    EXPECT_EQ(d->SLFWTrkBr->Min(), -12);
    EXPECT_EQ(d->SLFWTrkBr->Max(), 12);
    EXPECT_EQ(d->FLLWTrkBr->Max(), 100);
    EXPECT_EQ(d->SpkrLoc[spFL].X, 5);
    d->ChRGrp->SetItemIndex(4);
    KvSaveShot(d, "synth_setup_71");
    d->ChRGrp->SetItemIndex(2);
    KvSaveShot(d, "synth_setup_51");
    d->SpkrSzRGrp->SetItemIndex(1);
    EXPECT_EQ(d->MLFCFrqSTxt->Caption(), "20 Hz.");
    d->SpkrSzRGrp->SetItemIndex(0);
    EXPECT_EQ(d->MLFCTrkBr->Position(), 40);
    h.click(d->SetSpkrBtn);
    EXPECT_EQ(d->SetSpkrBtn->Caption(), "Done");
    EXPECT_TRUE(d->BLPnl->Visible());
    EXPECT_FALSE(d->SLPnl->Visible());
    EXPECT_FALSE(d->OKBtn->Visible());
    KvSaveShot(d, "synth_positions");
    h.click(d->SetSpkrBtn);
    d->ChRGrp->SetItemIndex(4);  // 7.1: the side speakers' panels too
    h.click(d->SetSpkrBtn);
    EXPECT_TRUE(d->SLPnl->Visible());
    KvSaveShot(d, "synth_positions_71");
    h.click(d->SetSpkrBtn);
    d->ChRGrp->SetItemIndex(2);
    h.click(d->RstRmBtn);
    EXPECT_EQ(d->Width(), 474);
    EXPECT_TRUE(d->RmSzPnl->Visible());
    h.close(mrCancel);
  });
  Form->SynthEXT1Click(nullptr);
  EXPECT_TRUE(Form->Visible());
  EXPECT_FALSE(Form->gfWrkStreamOpen);  // the launcher closes the working file
  EXPECT_TRUE(TmpEmpty());
}

TEST_F(SynthGuiTest, Surround51InMemoryGoldenHeader) {
  OpenWav("song.wav", Source(16, 3000));
  const std::string out = Dir + "/song_51.wav";
  RunSurround(2, 2, out);
  const auto b = kvtest::ReadFile(out);
  const auto p = kvtest::ReadWavForTest(b);
  EXPECT_EQ(p.channels, 6);
  EXPECT_EQ(p.blockAlign, 12);
  EXPECT_EQ(p.avgBytes, 529200u);
  EXPECT_EQ(p.channelMask, 0x3Fu);
  EXPECT_EQ(kvtest::Le32(b, 4), b.size() - 8);
  EXPECT_EQ(kvtest::Le32(b, 76), b.size() - 80);
  // The default room (25 x 50 ft, every speaker 1 ft from its walls): the longest delay is
  // across the room, FL to BR: sqrt(23^2 + 48^2) ft = 2,134 samples; every channel is that
  // much longer than the source.
  EXPECT_EQ((b.size() - 80) / 12, 3000u + 2134);
  EXPECT_TRUE(TmpEmpty());
  // Every channel is normalised to full scale: the centre reaches 32767 or -32767.
  const auto fc = Column(b, 80, 6, 2, 2);
  std::int32_t peak = 0;
  for (auto v : fc) peak = std::max(peak, std::abs(static_cast<std::int16_t>(v) + 0));
  EXPECT_EQ(peak, 32767);
}

TEST_F(SynthGuiTest, Surround71In24BitFileModeMatchesMemoryMode) {
  OpenWav("song.wav", Source(24, 2000));
  const std::string mem = Dir + "/mem.wav", file = Dir + "/file.wav";
  RunSurround(4, 1, mem);
  OpenThroughMenu(Dir + "/song.wav");
  // Enough free memory for the run, too little for memory mode: the question, Yes to file
  // mode. The progress window is looked at when the combination reads the memory figures.
  bool looked = false;
  PhysicalMemory([this, &looked] {
    if (TmpEmpty()) return UInt64{1} << 32;
    if (!looked) LookAtProgress("synth_progress");
    looked = true;
    return UInt64{100000};
  });
  Driver->expectModal<TSynthEXTDlg>([](ModalHandle& h) {
    auto* d = h.form<TSynthEXTDlg>();
    h.click(d->RmSzOkBtn);
    d->ChRGrp->SetItemIndex(4);
    d->EchRvbRGrp->SetItemIndex(1);
    h.click(d->OKBtn);
  });
  Driver->expectMessage("You do not have enough Memory !!", mrYes);
  Driver->expectSaveDialog(file);
  Form->SynthEXT1Click(nullptr);
  EXPECT_TRUE(looked);
  KvSetMemoryFiguresForTests({});
  const auto a = kvtest::ReadFile(mem), f = kvtest::ReadFile(file);
  EXPECT_EQ(a, f);
  const auto p = kvtest::ReadWavForTest(a);
  EXPECT_EQ(p.channels, 8);
  EXPECT_EQ(p.channelMask, 0x63Fu);
  EXPECT_EQ(p.bits, 24);
  EXPECT_TRUE(TmpEmpty());
}

TEST_F(SynthGuiTest, NoToFileModeAndCancelledSaveLeaveNothing) {
  OpenWav("song.wav", Source(16, 500));
  LimitMemoryOnceTempsExist(4000);
  Driver->expectModal<TSynthEXTDlg>([](ModalHandle& h) {
    auto* d = h.form<TSynthEXTDlg>();
    h.click(d->RmSzOkBtn);
    d->ChRGrp->SetItemIndex(0);
    h.click(d->OKBtn);
  });
  Driver->expectMessage("You do not have enough Memory !!", mrNo);
  Form->SynthEXT1Click(nullptr);
  EXPECT_TRUE(TmpEmpty());
  KvSetMemoryFiguresForTests({});
  OpenThroughMenu(Dir + "/song.wav");
  RunSurround(1, 0, "");
  EXPECT_TRUE(TmpEmpty());
  EXPECT_FALSE(std::filesystem::exists(Dir + "/song_50.wav"));
}

TEST_F(SynthGuiTest, Straight71CopiesFrontsToBackAndSide) {
  OpenWav("Take1.Wav", Source(16, 1000));
  const std::string out = Dir + "/Take1_71.Wav";
  Driver->expectModal<TSynthEXTDlg>([](ModalHandle& h) {
    auto* d = h.form<TSynthEXTDlg>();
    d->ModeRGrp->SetItemIndex(2);
    EXPECT_FALSE(d->RmSzGrpBx->Visible());
    h.click(d->RmSzOkBtn);
  });
  Driver->expectSaveDialog(out);
  Form->SynthEXT1Click(nullptr);
  EXPECT_EQ(Driver->FileDialogs.back().InitialDir, Dir);
  const auto b = kvtest::ReadFile(out);
  const auto p = kvtest::ReadWavForTest(b);
  EXPECT_EQ(p.channels, 8);
  EXPECT_EQ(p.channelMask, 0x63Fu);
  EXPECT_EQ((b.size() - 80) / 16, 1000u);
  const auto fl = Column(b, 80, 8, 2, 0), bl = Column(b, 80, 8, 2, 4), sl = Column(b, 80, 8, 2, 6);
  EXPECT_EQ(fl, bl);
  EXPECT_EQ(fl, sl);
  EXPECT_EQ(Column(b, 80, 8, 2, 1), Column(b, 80, 8, 2, 7));
  EXPECT_TRUE(TmpEmpty());
}

TEST_F(SynthGuiTest, JunkBeforeFmtAndASilentChannel) {
  kvtest::WavSpec s = Source(24, 800, true);
  s.chunksBeforeFmt.push_back(kvtest::WavChunk::Filler("JUNK", 30));
  s.chunksAfterData.push_back(kvtest::WavChunk::Filler("LIST", 9, 0x7F));
  OpenWav("junk.wav", s);
  const std::string out = Dir + "/junk_21.wav";
  RunSurround(0, 0, out);
  const auto b = kvtest::ReadFile(out);
  const auto p = kvtest::ReadWavForTest(b);
  EXPECT_EQ(p.channels, 3);
  EXPECT_EQ(p.channelMask, 0x0Bu);
  EXPECT_EQ(p.data.size(), 800u * 9);  // bytes after the data chunk never became samples
  for (auto v : Column(b, b.size() - p.data.size(), 3, 3, 1))
    EXPECT_EQ(v, 0);  // the silent right stays silent
  EXPECT_TRUE(TmpEmpty());
}

TEST_F(SynthGuiTest, EditsSavedWhenClosingReachTheSynthesis) {
  OpenWav("song.wav", Source(16, 400));
  // An edit: the first 100 frames silenced, not yet saved.
  std::memset(static_cast<Byte*>(Form->gWrkStream->Memory()) + 44, 0, 400);
  Form->gfModified = true;
  const std::string edited = Dir + "/edited.wav", out = Dir + "/edited_51.wav";
  // Closing asks first and its Save As writes another name; then the set-up dialog.
  Driver->expectMessage("Data has been Modified !", mrYes);
  Driver->expectSaveDialog(edited);
  Driver->expectModal<TSynthEXTDlg>([](ModalHandle& h) {
    auto* d = h.form<TSynthEXTDlg>();
    d->ModeRGrp->SetItemIndex(1);
    h.click(d->RmSzOkBtn);
  });
  Driver->expectSaveDialog(out);
  Form->SynthEXT1Click(nullptr);
  const auto b = kvtest::ReadFile(out);
  const auto fl = Column(b, 80, 6, 2, 0);
  ASSERT_EQ(fl.size(), 400u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(fl[static_cast<std::size_t>(i)], 0) << i;
  EXPECT_NE(fl[200], 0);
  EXPECT_TRUE(TmpEmpty());
}

TEST_F(SynthGuiTest, EveryLayoutInMemoryAndFileModeAt16And24Bits) {
  for (std::uint16_t bits : {16, 24}) {
    for (int layout = 0; layout < 5; ++layout) {
      SCOPED_TRACE(testing::Message() << bits << " bits, layout " << layout);
      OpenWav("s.wav", Source(bits, 300));
      const std::string mem = Dir + "/m.wav", file = Dir + "/f.wav";
      RunSurround(layout, layout % 3, mem);
      OpenThroughMenu(Dir + "/s.wav");
      // Enough for the run, too little for the combination in memory.
      LimitMemoryOnceTempsExist(1000);
      ExpectSetup(layout, layout % 3);
      Driver->expectMessage("You do not have enough Memory !!", mrYes);
      Driver->expectSaveDialog(file);
      Form->SynthEXT1Click(nullptr);
      KvSetMemoryFiguresForTests({});
      const auto a = kvtest::ReadFile(mem);
      EXPECT_EQ(a, kvtest::ReadFile(file));
      const auto p = kvtest::ReadWavForTest(a);
      const int count[5] = {3, 5, 6, 7, 8};
      const std::uint32_t mask[5] = {0x0B, 0x37, 0x3F, 0x637, 0x63F};
      EXPECT_EQ(p.channels, count[layout]);
      EXPECT_EQ(p.channelMask, mask[layout]);
      EXPECT_EQ(p.blockAlign, count[layout] * bits / 8);
      EXPECT_EQ(p.avgBytes, 44100u * p.blockAlign);
      EXPECT_EQ(p.bits, bits);
      EXPECT_EQ(kvtest::Le32(a, 4), a.size() - 8);
      EXPECT_TRUE(TmpEmpty());
    }
  }
}

// A refused save of the synthesis names the file and the reason and offers the dialog again
// with the result kept, in memory mode and in file mode (whose temporaries wait for it).
TEST_F(SynthGuiTest, ARefusedSaveOffersTheDialogAgainWithTheResultKept) {
  OpenWav("song.wav", Source(16, 500));
  const std::string refused = Dir + "/no-such-folder/out.wav";
  for (const bool fileMode : {false, true}) {
    SCOPED_TRACE(fileMode ? "file mode" : "memory mode");
    const std::string out = Dir + (fileMode ? "/file.wav" : "/mem.wav");
    if (fileMode) {
      OpenThroughMenu(Dir + "/song.wav");
      LimitMemoryOnceTempsExist(4000);
    }
    ExpectSetup(1, 0);
    if (fileMode) Driver->expectMessage("You do not have enough Memory !!", mrYes);
    Driver->expectSaveDialog(refused);
    Driver->expectMessage("File Save Error!!\n\r" + refused + "\n\rNo such file or directory");
    Driver->expectSaveDialog(out);
    Form->SynthEXT1Click(nullptr);
    KvSetMemoryFiguresForTests({});
    const auto p = kvtest::ReadWavForTest(kvtest::ReadFile(out));
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.channels, 5);
    EXPECT_TRUE(TmpEmpty());
  }
  EXPECT_EQ(kvtest::ReadFile(Dir + "/mem.wav"), kvtest::ReadFile(Dir + "/file.wav"));
}

// The output bytes, held as FNV-1a hashes of what the one-at-a-time run wrote before the
// channels were made concurrently: the run on every core and on one core both give them, for
// each sample width, with and without the subwoofer and side channels, for each echo choice.
// The source is longer than a second so the reverb's delay ring wraps.
TEST_F(SynthGuiTest, OutputBytesOnEveryCoreAndOnOneEqualTheSerialRun) {
  struct TCase {
    std::uint16_t Bits;
    int Layout, Reverb;
    std::uint64_t Hash;
  };
  const TCase cases[] = {{16, 2, 2, 0x4241fbecbcc69ad6ull}, {16, 4, 1, 0x9dd8d110abcf5e12ull},
                         {16, 3, 0, 0xbec676a46fed5f52ull}, {24, 2, 2, 0x24200f4d8f2159a9ull},
                         {24, 4, 1, 0x69379a0edb2e4e1eull}, {16, 0, 0, 0x5df9eb6ea134bb4dull}};
  auto fnv = [](const std::vector<std::uint8_t>& b) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint8_t c : b) h = (h ^ c) * 1099511628211ull;
    return h;
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Bits << " bits, layout " << c.Layout << ", echo " << c.Reverb);
    OpenWav("long.wav", Source(c.Bits, 50000));
    const std::string all = Dir + "/all.wav", one = Dir + "/one.wav";
    RunSurround(c.Layout, c.Reverb, all);
    OpenThroughMenu(Dir + "/long.wav");
    setenv("KV_BENCH_THREADS", "1", 1);
    RunSurround(c.Layout, c.Reverb, one);
    unsetenv("KV_BENCH_THREADS");
    const auto a = kvtest::ReadFile(all);
    EXPECT_EQ(a, kvtest::ReadFile(one));
    EXPECT_EQ(fnv(a), c.Hash);
    EXPECT_TRUE(TmpEmpty());
  }
}

namespace synth_gui {

// The figure a refusal names as needed: the number after the designed text's line.
UInt64 NeededIn(const String& Text) {
  const std::string head = "Not enough Memory for Synth Operation 1\n\rAborting !!\n\r";
  if (Text.rfind(head, 0) != 0) return 0;
  return std::stoull(Text.substr(head.size()));
}

}  // namespace synth_gui

// Memory that holds the file but not the run: refused before any work, saying what the run
// needs and what is free, at the command (the working file stays open as it was) and, when
// memory runs short while the set-up dialog is open, at its OK (the file was closed as
// designed). No temporary, no output; the file on disk keeps its bytes.
TEST_F(SynthGuiTest, RefusesBeforeAnyWorkWhenMemoryCannotHoldTheRun) {
  OpenWav("song.wav", Source(16, 3000));
  const std::string song = Dir + "/song.wav";
  const auto bytes = kvtest::ReadFile(song);
  const auto before = DirFiles();
  // Twice the file: the rule takes 8/10 of it, more than the file itself.
  const UInt64 avail = 2 * bytes.size();
  for (const bool atOk : {false, true}) {
    SCOPED_TRACE(atOk ? "at the set-up's OK" : "at the command");
    Driver->Messages.clear();
    if (atOk) {
      ASSERT_TRUE(Form->gfWrkStreamOpen);  // as the refusal at the command left it
      Driver->expectModal<TSynthEXTDlg>([avail](ModalHandle& h) {
        auto* d = h.form<TSynthEXTDlg>();
        h.click(d->RmSzOkBtn);
        LimitPhysicalMemory(avail);
        h.click(d->OKBtn);
      });
    } else {
      LimitPhysicalMemory(avail);
    }
    Driver->expectMessage("Not enough Memory for Synth Operation 1\n\rAborting !!\n\r");
    Form->SynthEXT1Click(nullptr);
    KvSetMemoryFiguresForTests({});
    ASSERT_FALSE(Driver->Messages.empty());
    const String text = Driver->Messages.back().Text;
    const UInt64 need = NeededIn(text);
    EXPECT_GT(need, avail / 10 * 8) << text;
    EXPECT_NE(text.find(" bytes needed, " + std::to_string(avail) + " bytes free"), std::string::npos)
        << text;
    EXPECT_EQ(Form->gfWrkStreamOpen, !atOk);
    EXPECT_TRUE(TmpEmpty());
    EXPECT_EQ(DirFiles(), before);
    EXPECT_EQ(kvtest::ReadFile(song), bytes);
  }
}

// Memory that holds the run on one thread but not on the whole team: the run goes on with
// fewer threads (each holds its own pieces) and writes the bytes of the run with plenty.
TEST_F(SynthGuiTest, ShortMemoryRunsOnFewerThreadsWithTheSameBytes) {
  if (EqDefaultThreads() < 2) GTEST_SKIP() << "one core: there is no team to shrink";
  OpenWav("long.wav", Source(16, 50000));
  const std::string song = Dir + "/long.wav", plenty = Dir + "/plenty.wav", short_ = Dir + "/short.wav";
  RunSurround(4, 2, plenty);
  // What one thread needs, as a refusal at OK names it.
  OpenThroughMenu(song);
  Driver->expectModal<TSynthEXTDlg>([](ModalHandle& h) {
    auto* d = h.form<TSynthEXTDlg>();
    h.click(d->RmSzOkBtn);
    d->ChRGrp->SetItemIndex(4);
    d->EchRvbRGrp->SetItemIndex(2);
    LimitPhysicalMemory(1000);
    h.click(d->OKBtn);
  });
  Driver->expectMessage("Not enough Memory for Synth Operation 1");
  Form->SynthEXT1Click(nullptr);
  const UInt64 need = NeededIn(Driver->Messages.back().Text);
  ASSERT_GT(need, 0u);
  // Exactly enough for it.
  KvSetMemoryFiguresForTests({});
  OpenThroughMenu(song);
  int threads = 0;
  Driver->expectModal<TSynthEXTDlg>([need, &threads](ModalHandle& h) {
    auto* d = h.form<TSynthEXTDlg>();
    h.click(d->RmSzOkBtn);
    d->ChRGrp->SetItemIndex(4);
    d->EchRvbRGrp->SetItemIndex(2);
    LimitPhysicalMemory((need + 7) / 8 * 10);
    h.click(d->OKBtn);
    threads = d->Threads();
  });
  Driver->expectSaveDialog(short_);
  Form->SynthEXT1Click(nullptr);
  KvSetMemoryFiguresForTests({});
  EXPECT_EQ(threads, 1);
  EXPECT_EQ(kvtest::ReadFile(short_), kvtest::ReadFile(plenty));
  EXPECT_TRUE(TmpEmpty());
}

// Sources longer than the pieces the run reads and writes (65,536 samples), so every stage
// crosses them: the output bytes of the run that held whole channels in memory, as FNV-1a
// hashes, on every core and on one.
TEST_F(SynthGuiTest, LongSourcesCrossThePiecesWithTheSameBytes) {
  struct TCase {
    std::uint16_t Bits;
    int Layout, Reverb;
    std::uint64_t Hash;
  };
  const TCase cases[] = {{24, 4, 2, 0x9c4e6996f8d4f9ffull}, {16, 3, 1, 0x6c07aac4e3c48126ull}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Bits << " bits, layout " << c.Layout << ", echo " << c.Reverb);
    OpenWav("long.wav", Source(c.Bits, 140000));
    const std::string all = Dir + "/all.wav", one = Dir + "/one.wav";
    RunSurround(c.Layout, c.Reverb, all);
    OpenThroughMenu(Dir + "/long.wav");
    KvScopedEnv oneCore("KV_BENCH_THREADS", "1");
    RunSurround(c.Layout, c.Reverb, one);
    const auto a = kvtest::ReadFile(all);
    EXPECT_EQ(a, kvtest::ReadFile(one));
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint8_t b : a) h = (h ^ b) * 1099511628211ull;
    EXPECT_EQ(h, c.Hash) << std::hex << h;
    EXPECT_TRUE(TmpEmpty());
  }
}

// A read the system fails on one temporary while the channels are joined (past its header,
// with the output under way) stops the run on one thread (file mode, or one core) and on
// several: the box names the temporary and the reason, and no output, no half-written file
// and no temporary are left; the source keeps its bytes.
TEST_F(SynthGuiTest, AFailedReadOfATemporaryStopsTheCombinationOnEveryPath) {
  struct TCase {
    const char* Name;
    const char* Threads;
    bool FileMode;
  };
  const TCase cases[] = {{"file mode", "4", true}, {"one thread", "1", false}, {"four threads", "4", false}};
  OpenWav("long.wav", Source(16, 100000));
  const std::string song = Dir + "/long.wav", out = Dir + "/long_51.wav";
  const auto bytes = kvtest::ReadFile(song);
  const auto before = DirFiles();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (!Form->gfWrkStreamOpen) OpenThroughMenu(song);
    KvScopedEnv threads("KV_BENCH_THREADS", c.Threads);
    if (c.FileMode) LimitMemoryOnceTempsExist(1000);
    // The back left's first 70,000 samples read, the rest fail.
    TFailReadsAtSave failing(*Driver, "~BL_", 80 + 2 * 70000);
    ExpectSetup(2, 0);
    if (c.FileMode) Driver->expectMessage("You do not have enough Memory !!", mrYes);
    Driver->expectSaveDialog(out);
    Driver->expectMessage("Stream read error\n\r" + Tmp);
    Form->SynthEXT1Click(nullptr);
    SetDialogService(Driver.get());
    Driver->verify();
    KvSetMemoryFiguresForTests({});
    EXPECT_GT(KvFailedReadCount(), 0);
    failing.Fault.reset();
    ASSERT_FALSE(Driver->Messages.empty());
    const String text = Driver->Messages.back().Text;
    EXPECT_NE(text.find("/~BL_"), std::string::npos) << text;
    EXPECT_NE(text.find("\n\r" + SysErrorMessage(EIO)), std::string::npos) << text;
    EXPECT_EQ(DirFiles(), before);
    EXPECT_TRUE(TmpEmpty());
    EXPECT_EQ(kvtest::ReadFile(song), bytes);
    std::filesystem::remove(out);
  }
}

// A source whose smallest result (2.1) no wave file can hold is refused at the command for
// that, with the sizes, whatever memory is free (more than 4 GiB here): not as a memory
// shortage, and before the dialog or anything else. A result one frame shorter fits: the
// dialog opens. The header model is read from a sparse file of that size, as opening it
// would read it, without loading gigabytes.
TEST_F(SynthGuiTest, RefusesAtTheCommandASourceWhoseResultNoWaveFileCanHold) {
  const std::string song = OpenWav("song.wav", Source(16, 300)), big = Dir + "/big.wav";
  const auto bytes = kvtest::ReadFile(song);
  const auto before = DirFiles();
  PhysicalMemory([] { return UInt64{16} << 30; });
  // 16-bit stereo: D data bytes make a 2.1 result of 3 x D / 2 + 80 bytes.
  const std::uint32_t fits = 2863311476u;  // 4,294,967,294 bytes
  for (const std::uint32_t data : {fits + 4, 3600000000u, fits}) {
    SCOPED_TRACE(data);
    auto hdr = kvtest::BuildWav(Source(16, 0));
    kvtest::PutLe32(hdr, 4, data + 36);
    kvtest::PutLe32(hdr, 40, data);
    kvtest::WriteFile(big, hdr);
    std::filesystem::resize_file(big, hdr.size() + data);
    if (!Form->gfWrkStreamOpen) OpenThroughMenu(song);
    ASSERT_EQ(Form->GetFleHdrInfo(big), 1);
    ASSERT_EQ(Form->gfOrigHdr.DataSize, data);
    Driver->Messages.clear();
    const UInt64 result = UInt64{data} / 2 * 3 + 80;
    if (data == fits) {
      Driver->expectModal<TSynthEXTDlg>([](ModalHandle& h) { h.close(mrCancel); });
    } else {
      Driver->expectMessage(
          "The result would be larger than a wave file can hold (4 GB) !\n\rAborting....\n\r" +
          std::to_string(result) + " bytes in the result, a wave file holds at most 4294967295");
    }
    Form->SynthEXT1Click(nullptr);
    Driver->verify();
    EXPECT_EQ(Driver->Messages.size(), data == fits ? 0u : 1u);
    EXPECT_EQ(Form->gfWrkStreamOpen, data != fits);
    EXPECT_TRUE(TmpEmpty());
    std::filesystem::remove(big);
    EXPECT_EQ(DirFiles(), before);
    EXPECT_EQ(kvtest::ReadFile(song), bytes);
  }
}

// Threads the system cannot start (no room for their stacks under an address-space limit):
// every team of the run, the channels', the pieces', the combination's and its writer, goes
// on with those it has, down to the calling thread alone, and the file has the bytes of the
// run with every thread.
TEST_F(SynthGuiTest, ThreadsTheSystemCannotStartLeaveTheSameBytes) {
  if (EqDefaultThreads() < 2) GTEST_SKIP() << "one processor: the run starts no thread";
  OpenWav("long.wav", Source(16, 50000));
  const std::string song = Dir + "/long.wav", all = Dir + "/all.wav", few = Dir + "/few.wav";
  RunSurround(4, 2, all);
  const auto expected = kvtest::ReadFile(all);
  for (const int allowed : {0, 2}) {
    SCOPED_TRACE(testing::Message() << allowed << " threads started");
    OpenThroughMenu(song);
    FailTeamThreadStartsForTests(allowed, -1);
    RunSurround(4, 2, few);
    FailTeamThreadStartsForTests(0, 0);
    Driver->verify();
    EXPECT_TRUE(Form->Visible());
    EXPECT_EQ(kvtest::ReadFile(few), expected);
    EXPECT_TRUE(TmpEmpty());
  }
}

// Memory the system refuses once the run is under way (here the fronts' block): the box says
// so in the designed words, with the source and what could not be had; the progress box
// closes, the main window comes back, and no temporary or output is left.
TEST_F(SynthGuiTest, MemoryTheSystemRefusesEndsWithTheFileAndWhatCouldNotBeHad) {
  // Fronts of more than 16 MiB: a block of their own.
  const std::string song = OpenWav("big.wav", Source(16, 4300000));
  const auto before = DirFiles();
  Driver->expectModal<TSynthEXTDlg>([](ModalHandle& h) {
    auto* d = h.form<TSynthEXTDlg>();
    h.click(d->RmSzOkBtn);
    d->ChRGrp->SetItemIndex(0);  // 2.1: no delays lengthen the fronts
    // The closed file's block, kept for reuse, would hold the fronts without a new mapping.
    GiveBackKeptStreamBlocks();
    RefuseStreamBlocksForTests([](std::size_t) { return true; });
    h.click(d->OKBtn);
  });
  Driver->expectMessage("Not enough Memory for Synth Operation 1\n\rAborting !!\n\r" + song + "\n\r");
  Form->SynthEXT1Click(nullptr);
  RefuseStreamBlocksForTests(nullptr);
  Driver->verify();
  ASSERT_FALSE(Driver->Messages.empty());
  const String text = Driver->Messages.back().Text;
  EXPECT_NE(text.find(std::to_string(2 * 4300000 * 2) + " bytes for the front channels could not be had"),
            std::string::npos)
      << text;
  EXPECT_TRUE(Form->Visible());
  EXPECT_TRUE(Form->Enabled());
  EXPECT_TRUE(TmpEmpty());
  EXPECT_EQ(DirFiles(), before);
}
