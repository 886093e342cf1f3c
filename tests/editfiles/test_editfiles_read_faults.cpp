// A disk that fails reads while a command reads a file: the command stops with a message
// naming the file and the system's reason, leaves no output and no temporary, and the
// working file as it was. Each command is run as the event loop runs it, so an error that
// escapes is shown as the application shows it.
#include <algorithm>
#include <filesystem>
#include <functional>

#include "MainFormFixture.h"
#include "ReadFaults.h"
#include "U_ChanOrderDlg.h"
#include "U_MergeFle.h"
#include "U_SplitTrack.h"

using kvtest::WavSpec;

namespace {

void RunAsTheLoopDoes(const std::function<void()>& Command) {
  try {
    Command();
  } catch (const std::exception& e) {
    Application->HandleException(e);
  }
}

std::string ReadFailure(const std::string& Path) {
  return "Stream read error\n\r" + Path + "\n\rInput/output error";
}

// Names in Dir that are neither Keep nor folders: an output or a writer's temporary left.
std::vector<std::string> LeftIn(const std::string& Dir, const std::vector<std::string>& Keep) {
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(Dir)) {
    if (!e.is_regular_file() || e.path().filename() == "HKCU.reg" || e.path().filename() == "HKCU.reg.lock")
      continue;
    if (std::find(Keep.begin(), Keep.end(), e.path().string()) == Keep.end())
      left.push_back(e.path().string());
  }
  return left;
}

std::vector<std::uint8_t> WorkingBytes(TMainForm& F) {
  const auto* mem = static_cast<const std::uint8_t*>(F.gWrkStream->Memory());
  return {mem, mem + F.gWrkStream->Size()};
}

}  // namespace

// Loading a whole file: Open (its header walk and its samples) and the track split's load.
// Nothing stays open and the status bar shows no file. (Undo, which keeps the changed file
// when it cannot read the saved one, is tried with the other edit commands.)
TEST_F(MainFormTest, FileLoadsStopWithTheFileAndTheReason) {
  enum class Cmd { Open, TrackSplit };
  struct Row {
    const char* Name;
    Cmd Command;
    std::int64_t From;  // the first byte that fails
  };
  const Row rows[] = {{"open, header", Cmd::Open, 0},
                      {"open, samples", Cmd::Open, 4096},
                      {"track split", Cmd::TrackSplit, 4096}};
  CreateForm();
  int k = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    const std::string path =
        WriteWav("load" + std::to_string(k++) + ".wav", WithRamp(WavSpec::Pcm(2, 16), 10000));
    const auto before = kvtest::ReadFile(path);
    Driver->expectOpenDialog(path);
    Driver->expectMessage(ReadFailure(path));
    {
      KvReadFaultScope fault(path, EIO, r.From);
      RunAsTheLoopDoes([&] {
        if (r.Command == Cmd::Open) Form->Open1Click(nullptr);
        if (r.Command == Cmd::TrackSplit) Form->SplitTracks1Click(nullptr);
      });
      EXPECT_GT(KvFailedReadCount(), 0);
    }
    Driver->verify();
    ASSERT_FALSE(Driver->Messages.empty());
    EXPECT_EQ(Driver->Messages.back().Text, ReadFailure(path));
    EXPECT_FALSE(Form->gfWrkStreamOpen);
    EXPECT_EQ(Form->gWrkStream, nullptr);
    EXPECT_EQ(Panel(1), "0 smpl");
    EXPECT_EQ(Panel(8), " Dur: 00:00.00");
    EXPECT_EQ(kvtest::ReadFile(path), before);
  }
}

// Merge: the other file's header, the final copy of an abrupt merge and of an overlapped
// one. The working stream keeps its bytes and stays unmodified.
TEST_F(MainFormTest, MergeThatCannotReadTheOtherFileLeavesTheWorkingFile) {
  struct Row {
    const char* Name;
    std::int64_t From;
    int Transition;       // 0 abrupt, 1 overlap
    const char* Overlap;  // frames
  };
  const Row rows[] = {{"header", 0, 0, ""}, {"abrupt", 4096, 0, ""}, {"overlap", 4096, 1, "100"}};
  CreateForm();
  const std::string own = OpenWav("own.wav", WithRamp(WavSpec::Pcm(2, 16), 3000));
  const std::string other =
      WriteWav("other.wav", WavSpec::Pcm(2, 16).SetSamples(kvtest::MakeNoise(5000, 2, 16, 7)));
  const auto mine = WorkingBytes(*Form);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    Driver->expectOpenDialogCancel();
    Driver->expectModal<TMergeFileDlg>([&](ModalHandle& h) {
      auto* f = h.form<TMergeFileDlg>();
      f->MergeFleNmeEdit1->SetText(other);
      f->MergTypeRadGrp1->SetItemIndex(r.Transition);
      if (*r.Overlap) f->OvrLapEdit1->SetText(r.Overlap);
      h.click(f->OKBtn);
    });
    Driver->expectMessage(ReadFailure(other));
    {
      KvReadFaultScope fault(other, EIO, r.From);
      RunAsTheLoopDoes([&] { Form->MergeFiles1Click(nullptr); });
      EXPECT_GT(KvFailedReadCount(), 0);
    }
    Driver->verify();
    EXPECT_EQ(Driver->Messages.back().Text, ReadFailure(other));
    ASSERT_TRUE(Form->gfWrkStreamOpen);
    EXPECT_EQ(kvtest::DescribeByteDiff(WorkingBytes(*Form), mine), "");
    EXPECT_EQ(Form->gfOrigHdr.DataSize, 3000u * 4);
    EXPECT_FALSE(Form->gfModified);
  }
  EXPECT_EQ(LeftIn(Dir, {own, other}), std::vector<std::string>{});
}

// Combine, in file mode and in memory mode: an input that fails in a later block stops the
// writing with the input and the reason; no output and no temporary is left.
TEST_F(MainFormTest, CombineThatCannotReadAnInputWritesNothing) {
  CreateForm();
  std::vector<std::string> in;
  for (int c = 0; c < 3; ++c)
    in.push_back(
        WriteWav("c" + std::to_string(c) + ".wav",
                 WavSpec::Extensible(1, 16, 1u << c, 48000)
                     .SetSamples(kvtest::MakeNoise(60000, 1, 16, static_cast<std::uint32_t>(c + 1)))));
  for (bool fileMode : {true, false}) {
    SCOPED_TRACE(fileMode ? "file mode" : "memory mode");
    const std::string out = Dir + "/all.wav";
    Driver->expectOpenDialog(std::vector<String>(in.begin(), in.end()));
    Driver->expectMessage("Combine Adittional Files ?", mrNo);
    Driver->expectModal<TChanOrderDlg>([&](ModalHandle& h) {
      h.form<TChanOrderDlg>()->FrcChkBx->SetChecked(fileMode);
      h.click(h.form<TChanOrderDlg>()->OKBtn);
    });
    if (fileMode) Driver->expectMessage("You have chosen File Mode (slow) !!");
    Driver->expectSaveDialog(out);
    const std::string text =
        "Combine Channels to Multi-Channel EXT File failed !\n\r" + in[1] + "\n\rInput/output error";
    Driver->expectMessage(text);
    {
      // Past the first block's samples.
      KvReadFaultScope fault(in[1], EIO, 70000);
      RunAsTheLoopDoes([&] { Form->CmbEXTChns1Click(nullptr); });
      EXPECT_GT(KvFailedReadCount(), 0);
    }
    Driver->verify();
    EXPECT_EQ(Driver->Messages.back().Text, text);
    EXPECT_EQ(LeftIn(Dir, in), std::vector<std::string>{});
  }
}
