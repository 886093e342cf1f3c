// The encoder's own two file dialogs as the user meets them (no test answers): the wave file to
// encode and the MP3 file to write, each with every column of its list whole.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <filesystem>

#include "CodecFixtures.h"
#include "CodecLibs.h"
#include "FileDialogCheck.h"
#include "TestEnv.h"
#include "WavBuilder.h"

namespace codectest {
namespace {

// Fills a file with Size bytes without writing them.
void SparseFile(const std::string& Path, std::uintmax_t Size) {
  kvtest::WriteFile(Path, {});
  std::filesystem::resize_file(Path, Size);
}

// The user types the folder's path into the wave dialog (after whatever folder it opened in),
// then the wave file's; the MP3 dialog opens in that folder, and is cancelled.
TEST(Hormat2Dialogs, BothFileDialogsShowEveryColumnWhole) {
  const std::string dir = KvMakeTempSubdir("codec-dialogs");
  const std::string wav = dir + "/the first take of a long recording session.wav";
  std::filesystem::rename(WriteSineWav("dialogs", 2, 44100, 4410, 440.0, 0.3), wav);
  SparseFile(dir + "/second take.wav", 123456789);
  SparseFile(dir + "/an earlier encoding of the same session.mp3", 9876543);
  struct Seen {
    std::string title;
    int rows = -1;
    std::vector<std::string> cut;
  };
  std::vector<Seen> seen;
  auto look = [&](QFileDialog* dlg, int rows, const char* shot) {
    Seen s;
    s.title = dlg->windowTitle().toStdString();
    s.rows = KvWaitFileDialogRows(dlg, rows);
    s.cut = KvFileDialogCutColumns(dlg);
    EXPECT_TRUE(KvSaveWidgetShot(dlg, shot));
    seen.push_back(s);
  };
  KvAnswerNextModal([&](QWidget* w) {
    auto* dlg = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dlg, nullptr);
    KvTypeIntoFileDialog(dlg, dir);
    look(dlg, 2, "codec_encoder_wave_dialog");
    KvAnswerNextModal([&](QWidget* next) {
      auto* save = qobject_cast<QFileDialog*>(next);
      ASSERT_NE(save, nullptr);
      look(save, 1, "codec_encoder_mp3_dialog");
      save->reject();
    });
    KvTypeIntoFileDialog(dlg, wav);  // chosen
  });
  const TCodecName none = Name("");
  EXPECT_EQ(Encoder().DoEnc(0, &none, &none), kEncCancelled);
  ASSERT_EQ(seen.size(), 2u);
  const char* const titles[] = {"Choose the wave file to encode", "Save the MP3 file as"};
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(seen[i].title);
    EXPECT_EQ(seen[i].title, titles[i]);
    EXPECT_EQ(seen[i].rows, i == 0 ? 2 : 1);
    EXPECT_EQ(seen[i].cut, std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace codectest
