// The codec libraries' identity check at start-up: which commands and which open-dialog filter
// each outcome leaves, and the one message a failing check shows.
#include <unistd.h>

#include "Mp3TestSupport.h"

namespace {

// The open dialog's filter while the decoder passes its check: both types together first, then
// each alone.
constexpr const char* kBothFilter =
    "Wave Sound (*.wav),   Mpeg Audio (*.mp3)|*.wav;*.mp3|Wave Sound (*.wav)|*.wav|Mpeg Audio (*.mp3)|*.mp3";
// The filter left when the decoder is off, so only wave files can be picked.
constexpr const char* kWaveFilter = "Wave Sound (*.wav)|*.wav";
constexpr const char* kBadDec = "Invalid or Corrupted Decoding Dll - Disabling!!";
constexpr const char* kBadEnc = "Invalid or Corrupted Encoding Dll - Disabling!!";

// One start-up case: which library each slot gets, the error boxes it must show in order, and
// which commands stay enabled.
struct IdentityRow {
  const char* Name;
  const char* Decoder;  // "real", a stand-in's name, or "" for none
  const char* Encoder;
  // Each text is expected as an error box answered with mrOk; an empty list means no box at all.
  std::vector<const char*> Messages;
  bool DecodeOn;
  bool EncodeOn;
};
// Lets googletest print a row by its name instead of its bytes.
void PrintTo(const IdentityRow& Row, std::ostream* Os) { *Os << Row.Name; }

// An empty What yields an empty path; "real" takes RealFile from the real libraries, and any other
// name is passed to mp3test::FakeLibrary.
std::string Source(const char* What, const char* RealFile) {
  const std::string w = What;
  if (w.empty()) return "";
  return w == "real" ? mp3test::RealLibrary(RealFile) : mp3test::FakeLibrary(w);
}

class Mp3IdentityTest : public Mp3FormTest, public ::testing::WithParamInterface<IdentityRow> {};

TEST_P(Mp3IdentityTest, CheckSetsCommandsFilterAndMessage) {
  const IdentityRow& row = GetParam();
  Install(Source(row.Decoder, "Hordel2.so"), "Hordel2.so");
  Install(Source(row.Encoder, "Hormat2.so"), "Hormat2.so");
  // Queued before CreateForm, because the identity check runs while the form is created.
  for (const char* m : row.Messages) Driver->expectMessage(m, mrOk);
  CreateForm();
  Driver->verify();
  // The count must match exactly, so a check that shows an extra box fails here.
  ASSERT_EQ(Driver->Messages.size(), row.Messages.size());
  for (const TMessageRequest& m : Driver->Messages) EXPECT_EQ(m.Type, mtError) << m.Text;
  EXPECT_EQ(Form->Decode1->Enabled(), row.DecodeOn);
  EXPECT_EQ(Form->gfDecoderOK, row.DecodeOn);
  EXPECT_EQ(Form->Encode1->Enabled(), row.EncodeOn);
  EXPECT_EQ(Form->gfEncoderOK, row.EncodeOn);
  // The filter follows the decoder alone; the encoder's outcome never changes it.
  EXPECT_EQ(Form->OpenDialog1->Filter(), row.DecodeOn ? kBothFilter : kWaveFilter);
}

// A library without its entry point is disabled with no box, unlike a failed identity check.
INSTANTIATE_TEST_SUITE_P(
    Libraries, Mp3IdentityTest,
    ::testing::Values(
        IdentityRow{"Good", "real", "real", {}, true, true},
        IdentityRow{"DecoderWrongWords", "dec_wrong_words", "real", {kBadDec}, false, true},
        IdentityRow{"DecoderBelowMinimumVersion", "dec_low_version", "real", {kBadDec}, false, true},
        IdentityRow{"EncoderOtherVersion", "real", "enc_wrong_version", {kBadEnc}, true, false},
        IdentityRow{"EncoderWrongWords", "real", "enc_wrong_words", {kBadEnc}, true, false},
        IdentityRow{"BothFail", "dec_low_version", "enc_wrong_version", {kBadDec, kBadEnc}, false, false},
        IdentityRow{"DecoderMissingEntryPoint", "no_entry", "real", {}, false, true},
        IdentityRow{"EncoderMissingEntryPoint", "real", "no_entry", {}, true, false},
        IdentityRow{"NoLibraries", "", "", {}, false, false}),
    [](const ::testing::TestParamInfo<IdentityRow>& info) { return std::string(info.param.Name); });

// A library in the current folder is never taken.
TEST_F(Mp3FormTest, LibrariesInTheCurrentFolderAreNotLoaded) {
  const std::string here = Dir + "/cwd";
  ForceDirectories(here);
  std::filesystem::copy_file(mp3test::FakeLibrary("dec_wrong_words"), here + "/Hordel2.so");
  std::filesystem::copy_file(mp3test::RealLibrary("Hormat2.so"), here + "/Hormat2.so");
  // The old folder is restored right after the form is made, so later tests do not run inside
  // here.
  const std::string old = GetCurrentDir();
  ASSERT_EQ(chdir(here.c_str()), 0);
  CreateForm();
  ASSERT_EQ(chdir(old.c_str()), 0);
  EXPECT_FALSE(Form->Decode1->Enabled());
  EXPECT_FALSE(Form->Encode1->Enabled());
  // No box means neither copy was even checked; the decoder here would otherwise show kBadDec.
  EXPECT_TRUE(Driver->Messages.empty());
}

// Closing a file brings Decode1 back only when the decoder passed at start-up.
TEST_F(Mp3FormTest, CloseRestoresDecodeByTheStartupCheck) {
  // Only the decoder is installed, and it fails its check, so the encoder slot is empty.
  Install(mp3test::FakeLibrary("dec_low_version"), "Hordel2.so");
  Driver->expectMessage(kBadDec);
  CreateForm();
  // A wave file is opened so that Close1Click has a file to close.
  const std::string wav = WriteSineWav("a.wav", 2, 44100, 4410);
  Driver->expectOpenDialog(wav);
  Form->Open1Click(nullptr);
  ASSERT_TRUE(Form->gfWrkStreamOpen);
  Form->Close1Click(nullptr);
  EXPECT_FALSE(Form->Decode1->Enabled());
  EXPECT_FALSE(Form->Encode1->Enabled());
}

}  // namespace
