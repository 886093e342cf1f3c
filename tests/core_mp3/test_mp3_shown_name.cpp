// Save of a file opened from an MP3: the name shown beside the MP3 ("~name.wav") may belong to
// a file the user already had, which is never replaced without asking.
#include "Mp3TestSupport.h"

namespace {

using mp3test::kOpenQuestion;
constexpr const char* kReplaceQuestion = "already exists.\n\rDo you want to replace it ?";

class Mp3ShownNameTest : public Mp3FormTest {
 protected:
  void OpenDecoded(const std::string& Mp3) {
    Driver->expectOpenDialog(Mp3);
    Driver->expectMessage(kOpenQuestion, mrYes);
    Form->Open1Click(nullptr);
    ASSERT_TRUE(Form->gfWrkStreamOpen);
  }
  std::vector<std::uint8_t> Stream() const {
    const auto* p = static_cast<const std::uint8_t*>(Form->gWrkStream->Memory());
    return {p, p + Form->gWrkStream->Size()};
  }
};

TEST_F(Mp3ShownNameTest, SaveAsksBeforeReplacingAFileItDidNotWrite) {
  InstallRealLibraries();
  CreateForm();
  const std::string mp3 = LameMp3("a.mp3", 2, 44100, 4410);
  const std::string shown = Dir + "/~a.wav";
  const std::vector<std::uint8_t> mine = {'m', 'i', 'n', 'e'};
  kvtest::WriteFile(shown, mine);
  OpenDecoded(mp3);
  ASSERT_EQ(Form->gfWavFileName, shown);

  Driver->expectMessage(kReplaceQuestion, mrNo);  // No saves nothing
  Form->Save1Click(nullptr);
  EXPECT_EQ(kvtest::ReadFile(shown), mine);
  EXPECT_TRUE(Form->gfModified);
  EXPECT_EQ(Panel(0), "Modified");

  Driver->expectMessage(kReplaceQuestion, mrYes);
  Form->Save1Click(nullptr);
  EXPECT_EQ(kvtest::ReadFile(shown), Stream());
  EXPECT_FALSE(Form->gfModified);

  Form->Save1Click(nullptr);  // the file this editor wrote: no question
  Driver->verify();

  // Another file put in its place is asked about again.
  std::filesystem::remove(shown);
  kvtest::WriteFile(shown, mine);
  Driver->expectMessage(kReplaceQuestion, mrNo);
  Form->Save1Click(nullptr);
  EXPECT_EQ(kvtest::ReadFile(shown), mine);
}

TEST_F(Mp3ShownNameTest, AFreeNameOrAChosenOneIsSavedWithoutAsking) {
  InstallRealLibraries();
  CreateForm();
  const std::string mp3 = LameMp3("b.mp3", 1, 22050, 2205);
  OpenDecoded(mp3);
  Form->Save1Click(nullptr);
  EXPECT_EQ(kvtest::ReadFile(Dir + "/~b.wav"), Stream());

  // A plain file opened by the user is its own: Save replaces it as ever.
  Driver->expectMessage("Data has been Modified", mrNo);
  Form->gfModified = true;
  Form->Close1Click(nullptr);
  const std::string wav = WriteSineWav("plain.wav", 1, 22050, 100);
  OpenThroughMenu(wav);
  ASSERT_TRUE(Form->gfWrkStreamOpen);
  Form->Save1Click(nullptr);
}

}  // namespace
