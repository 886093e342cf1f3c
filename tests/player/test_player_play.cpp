// Playback under the null device's manual clock: to the end with one drain, the captured sound
// against the decoder's own WAV, short files, stop, pause, rewind, the seek by the slider, and
// opens that fail.
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "Mp3Corpus.h"
#include "PlayerFixture.h"
#include "SysUtils.h"
#include "WavBuilder.h"

namespace {

class PlayerPlayTest : public PlayerTest {
 protected:
  // Opens a fresh MP3 of Seconds through the dialog.
  void OpenSine(const std::string& Name, int Channels, int Rate, double Seconds) {
    const std::string mp3 = MakeMp3(Name, Channels, Rate, static_cast<std::size_t>(Seconds * Rate));
    OpenThroughDialog(mp3);
    ASSERT_TRUE(Form->IsOpen);
  }
};

TEST_F(PlayerPlayTest, PlaysToTheEndAndDrainsOnce) {
  CreateForm();
  OpenSine("one.mp3", 2, 44100, 1.0);
  EXPECT_EQ(Form->PlayBuffSize(), 18432);
  EXPECT_EQ(Form->StreamEdit1->Text(), "44100 Hz. Joint Stereo 128 kbs.");
  EXPECT_EQ(Form->FleNameEdit1->Text(), "one.mp3");
  KvClick(Form->PlayBitBtn1);
  EXPECT_TRUE(Form->PlayActive());
  EXPECT_FALSE(Form->PlayBitBtn1->Enabled());
  EXPECT_TRUE(Form->StopBitBtn1->Enabled());
  Advance(500);
  EXPECT_TRUE(Form->PlayActive());
  Form->Timer1Timer(nullptr);  // the 100 ms timer runs on wall time, the clock here is manual
  EXPECT_NE(Form->TimeSTxt1->Caption(), "00:00.0");
  EXPECT_GT(Form->VxSlider->Pos(), 0);
  Advance(1500);
  EXPECT_FALSE(Form->PlayActive());
  const TWaveOutFields& q = Form->QueueFields();
  EXPECT_EQ(q.gfFillOutBuffs, q.gfProcOutBuffs);
  EXPECT_TRUE(Form->PlayBitBtn1->Enabled());
  EXPECT_FALSE(Form->StopBitBtn1->Enabled());
  EXPECT_EQ(Form->TimeSTxt1->Caption(), "00:00.0");
  EXPECT_EQ(Form->VxSlider->Pos(), 0);
  EXPECT_TRUE(Form->IsOpen);
}

TEST_F(PlayerPlayTest, CapturedSoundEqualsTheDecodersWav) {
  CreateForm();
  const std::string capture = Dir + "/capture.wav";
  const std::string wav = Dir + "/cap.wav";
  PlayThenDecode(MakeMp3("cap.mp3", 2, 44100, 66150), capture, wav);
  EXPECT_FALSE(Form->IsOpen);  // decoding closes the file
  EXPECT_EQ(Form->FleNameEdit1->Text(), "");
  const kvtest::ParsedWav played = kvtest::ReadWavForTest(kvtest::ReadFile(capture));
  const kvtest::ParsedWav decoded = kvtest::ReadWavForTest(kvtest::ReadFile(wav));
  ASSERT_TRUE(played.ok) << played.error;
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(played.channels, 2);
  EXPECT_EQ(played.sampleRate, 44100u);
  ASSERT_GT(decoded.data.size(), 200000u);
  EXPECT_EQ(played.data.size(), decoded.data.size());
  EXPECT_EQ(kvtest::DescribeByteDiff(played.data, decoded.data), "");
}

// With the equalizer flat (bands at 0 dB, gains at a factor of 1.0) what plays and what
// "Decode to File" writes are the reference decoder's samples, byte for byte; at 22,050 Hz the
// encoder's delay reaches past the first frame.
struct ReferenceCase {
  const char* Name;
  int Channels, Rate;
  const char* Bitrate;
};

class PlayerReferenceTest : public PlayerTest, public ::testing::WithParamInterface<ReferenceCase> {};

TEST_P(PlayerReferenceTest, PlayAndDecodeEqualTheReferenceDecoder) {
  const ReferenceCase& c = GetParam();
  CreateForm();
  const std::string mp3 = MakeMp3(std::string(c.Name) + ".mp3", c.Channels, c.Rate,
                                  static_cast<std::size_t>(c.Rate) * 3 / 2, c.Bitrate);
  const kvtest::ParsedWav want = kvtest::ReadWavForTest(kvtest::ReadFile(ReferenceWav(mp3)));
  ASSERT_TRUE(want.ok) << want.error;
  ASSERT_EQ(want.channels, c.Channels);
  KvClick(Form->EqSpdBtn1);
  Form->TrkBrLG->SetPosition(4);  // the gains' 0 dB (linked: both sides)
  for (float g : Form->EqGains) ASSERT_EQ(g, 1.0f);
  const std::string capture = Dir + "/capture.wav";
  const std::string wav = Dir + "/decoded.wav";
  PlayThenDecode(mp3, capture, wav);
  const kvtest::ParsedWav played = kvtest::ReadWavForTest(kvtest::ReadFile(capture));
  const kvtest::ParsedWav decoded = kvtest::ReadWavForTest(kvtest::ReadFile(wav));
  ASSERT_TRUE(played.ok) << played.error;
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.channels, c.Channels);
  EXPECT_EQ(decoded.sampleRate, static_cast<std::uint32_t>(c.Rate));
  EXPECT_EQ(want.data.size(), static_cast<std::size_t>(c.Rate) * 3 / 2 * 2 * c.Channels);  // gapless
  EXPECT_EQ(kvtest::DescribeByteDiff(decoded.data, want.data), "");
  EXPECT_EQ(kvtest::DescribeByteDiff(played.data, want.data), "");
}

INSTANTIATE_TEST_SUITE_P(Files, PlayerReferenceTest,
                         ::testing::Values(ReferenceCase{"mono22050", 1, 22050, "64"},
                                           ReferenceCase{"stereo44100", 2, 44100, "128"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Shorter than one buffer: only the filled buffer goes to the device, and its return ends
// the track (empty buffers used to come back uncounted).
TEST_F(PlayerPlayTest, ShortFileQueuesOnlyFilledBuffers) {
  CreateForm();
  OpenSine("short.mp3", 1, 22050, 0.2);
  EXPECT_EQ(Form->PlayBuffSize(), 9216);
  EXPECT_GE(Form->Ratio, 1);
  KvClick(Form->PlayBitBtn1);
  const TWaveOutFields& q = Form->QueueFields();
  EXPECT_LT(q.gfFillOutBuffs, 4);
  Advance(600);
  EXPECT_FALSE(Form->PlayActive());
  EXPECT_EQ(q.gfProcOutBuffs, q.gfFillOutBuffs);
}

TEST_F(PlayerPlayTest, TinyFileHasARatioOfOne) {
  CreateForm();
  OpenSine("tiny.mp3", 2, 44100, 0.005);
  EXPECT_EQ(Form->Ratio, 1);
  KvClick(Form->PlayBitBtn1);
  Advance(300);
  EXPECT_FALSE(Form->PlayActive());
}

TEST_F(PlayerPlayTest, PauseResumeStopAndRewind) {
  CreateForm();
  OpenSine("long.mp3", 2, 44100, 4.0);
  KvClick(Form->PlayBitBtn1);
  Advance(1000);
  KvClick(Form->PauseBitBtn1);
  EXPECT_TRUE(Form->IsPaused);
  EXPECT_TRUE(Form->PlayBitBtn1->Enabled());
  EXPECT_FALSE(Form->PauseBitBtn1->Enabled());
  Form->Timer1Timer(nullptr);
  const String pausedAt = Form->TimeSTxt1->Caption();
  Advance(500);
  Form->Timer1Timer(nullptr);
  EXPECT_EQ(Form->TimeSTxt1->Caption(), pausedAt);
  // Closing is refused while paused.
  bool can = true;
  Driver->expectMessage("Must Click Stop before exiting", mrOk);
  Form->FormCloseQuery(nullptr, can);
  EXPECT_FALSE(can);
  KvClick(Form->PlayBitBtn1);  // resumes the same buffers
  EXPECT_FALSE(Form->IsPaused);
  Advance(300);
  Form->Timer1Timer(nullptr);
  EXPECT_NE(Form->TimeSTxt1->Caption(), pausedAt);
  // Rewind while playing: the file starts again after the drain.
  KvClick(Form->RewBitBtn1);
  Settle();
  EXPECT_TRUE(Form->PlayActive());
  EXPECT_FALSE(Form->IsRewinding);
  Advance(200);
  Form->Timer1Timer(nullptr);
  EXPECT_EQ(Form->TimeSTxt1->Caption().substr(0, 6), "00:00.");
  // Stop while paused shows the start.
  KvClick(Form->PauseBitBtn1);
  KvClick(Form->StopBitBtn1);
  Settle();
  EXPECT_EQ(Form->TimeSTxt1->Caption(), "00:00.0");
  EXPECT_FALSE(Form->PlayActive());
  EXPECT_FALSE(Form->IsPaused);
  EXPECT_TRUE(Form->PlayBitBtn1->Enabled());
}

TEST_F(PlayerPlayTest, SeekToTheFarRightStopsAtPosition398MonoHalved) {
  CreateForm();
  OpenSine("mono.mp3", 1, 22050, 4.0);
  const int ratio = Form->Ratio;
  KvClick(Form->PlayBitBtn1);
  Advance(200);
  DragThumb(400);  // past the end of the track
  EXPECT_EQ(Form->VxSlider->Pos(), 398);
  EXPECT_EQ(Form->SavedPos, 398);
  EXPECT_EQ(Form->pDecGfp->Seeking, 0);
  EXPECT_FALSE(Form->WasPlaying);
  EXPECT_TRUE(Form->PlayActive());  // the press stopped playback, the release resumed it
  // The decoder answers in 16-bit stereo bytes; the device counts mono bytes.
  const long target = 398L * ratio * 2;
  EXPECT_NEAR(static_cast<double>(Form->SeekOffset), static_cast<double>(target), 1152 * 2 * 2);
  Advance(1500);
  EXPECT_FALSE(Form->PlayActive());
}

TEST_F(PlayerPlayTest, ReleaseWhereTheLastDragEndedResumes) {
  CreateForm();
  OpenSine("same.mp3", 2, 44100, 4.0);
  KvClick(Form->PlayBitBtn1);
  Advance(100);
  TVxSlider* s = Form->VxSlider;
  const TSliderRect b = s->ThumbBounds();
  s->DoMouseDown(mbLeft, {}, b.Left + 1, 5);
  Settle();
  EXPECT_TRUE(Form->WasPlaying);
  EXPECT_FALSE(Form->PlayActive());
  s->DoMouseUp(mbLeft, {}, b.Left + 1, 5);
  Settle();
  EXPECT_FALSE(Form->WasPlaying);
  EXPECT_TRUE(Form->PlayActive());
  KvClick(Form->StopBitBtn1);
  Settle();
  bool can = false;
  Form->FormCloseQuery(nullptr, can);
  EXPECT_TRUE(can);
}

TEST_F(PlayerPlayTest, SliderPressOffTheThumbStartsNoDrag) {
  CreateForm();
  TVxSlider* s = Form->VxSlider;
  s->SetPos(200);
  EXPECT_EQ(s->ThumbBounds().Left, 165);
  EXPECT_EQ(s->ThumbBounds().Right, 175);
  s->DoMouseDown(mbLeft, {}, 164, 10);
  EXPECT_FALSE(s->MDragging);
  s->DoMouseDown(mbLeft, {}, 174, 26);
  EXPECT_TRUE(s->MDragging);
  s->DoMouseMove({ssLeft}, 10000, 26);
  EXPECT_EQ(s->Pos(), 400);
  s->DoMouseMove({ssLeft}, -10000, 26);
  EXPECT_EQ(s->Pos(), 0);
  s->MDragging = false;
}

// The thumb is lit only while the pointer rests on it, in its state and on the screen: the
// pointer leaving the slider or the window with no move over it first, the thumb moving from
// under the pointer (playback, Stop), the file closed, and a drag let go off the slider all put
// it out; a disabled slider is never lit.
TEST_F(PlayerPlayTest, TheThumbIsLitOnlyWhileThePointerRestsOnIt) {
  CreateForm();
  OpenSine("lit.mp3", 2, 44100, 4.0);
  TVxSlider* s = Form->VxSlider;
  // The middle of the thumb in the picture the slider shows, against the lit and the plain ones.
  const int midX = s->Thumb()->Width() / 2, midY = s->Thumb()->Height() / 2;
  const TColor lit = s->ThumbHL()->Canvas()->Pixels(midX, midY), plain = s->Thumb()->Canvas()->Pixels(midX, midY);
  ASSERT_NE(lit, plain);
  const auto shown = [&] { return s->SctchPd()->Canvas()->Pixels(s->ThumbBounds().Left - 1 + midX, 2 + midY); };
  const auto restOnThumb = [&] {
    const TSliderRect b = s->ThumbBounds();
    KvHoverMouse(s, (b.Left + b.Right) / 2, 10);
    EXPECT_TRUE(s->HiLite());
    EXPECT_EQ(shown(), lit);
  };
  const auto playAWhile = [&] {
    KvClick(Form->PlayBitBtn1);
    Advance(1000);
    Form->Timer1Timer(nullptr);  // the timer runs on wall time, the clock here is manual
  };
  const std::pair<const char*, std::function<void()>> rows[] = {
      {"the pointer leaves the slider", [&] { KvMouseLeave(s); }},
      {"playback moves the thumb away", playAWhile},
      {"Stop puts the thumb back at the start (still playing)", [&] { KvClick(Form->StopBitBtn1); }},
      {"a drag let go off the slider",
       [&] {
         const TSliderRect b = s->ThumbBounds();
         s->DoMouseDown(mbLeft, {}, b.Left + 2, 10);
         Settle();
         s->DoMouseMove({ssLeft}, 200, 10);
         s->DoMouseUp(mbLeft, {}, 200, 60);
         Settle();
         EXPECT_FALSE(s->MDragging);
       }},
      {"the file closed", [&] { KvClick(Form->CloseSpdBtn1); }},
  };
  for (const auto& [what, act] : rows) {
    SCOPED_TRACE(what);
    restOnThumb();
    act();
    EXPECT_FALSE(s->HiLite());
    EXPECT_EQ(shown(), plain);
  }
  // No file: the slider is disabled and stays unlit under the pointer.
  ASSERT_FALSE(s->Enabled());
  const TSliderRect b = s->ThumbBounds();
  KvHoverMouse(s, (b.Left + b.Right) / 2, 10);
  EXPECT_FALSE(s->HiLite());
  EXPECT_EQ(shown(), plain);
}

// A file the decoder cannot open (gone, empty) is reported with its reason, leaving the player
// running with nothing open, and Play does nothing then.
TEST_F(PlayerPlayTest, FileTheDecoderCannotOpenIsReported) {
  CreateForm();
  kvtest::WriteFile(Dir + "/empty.mp3", {});
  for (const auto& [name, reason] :
       {std::pair<std::string, std::string>{"gone.mp3", "No such file or directory"},
        {"empty.mp3", "The file is empty"}}) {
    Driver->expectOpenDialog(Dir + "/" + name);
    Driver->expectMessage("Can NOT Set Up Decoder !\n\r" + Dir + "/" + name + ": " + reason, mrOk);
    Form->OpenSpdBtn1Click(nullptr);
    Driver->verify();
    EXPECT_FALSE(Form->IsOpen);
    EXPECT_TRUE(Driver->Halts.empty());
    Form->PlayBitBtn1Click(nullptr);
    EXPECT_FALSE(Form->PlayActive());
    EXPECT_TRUE(Form->OpenSpdBtn1->Enabled());
  }
}

// A file whose ID3v2.4 tag has its footer opens without the validity question, and plays and
// decodes as the same audio without the tag.
TEST_F(PlayerPlayTest, AnId3v24TagWithItsFooterPlaysAsTheAudioWithoutIt) {
  CreateForm();
  const std::string plain = MakeMp3("plain.mp3", 2, 44100, 22050);
  std::vector<std::uint8_t> bytes = kvtest::Id3v24TagWithFooter(200);
  const std::vector<std::uint8_t> audio = kvtest::ReadFile(plain);
  bytes.insert(bytes.end(), audio.begin(), audio.end());
  kvtest::WriteFile(Dir + "/tagged.mp3", bytes);
  std::vector<kvtest::ParsedWav> out;
  for (const char* name : {"plain", "tagged"}) {
    PlayThenDecode(Dir + "/" + name + ".mp3", Dir + "/" + name + ".played.wav", Dir + "/" + name + ".wav");
    Driver->verify();
    for (const char* kind : {".played.wav", ".wav"}) {
      out.push_back(kvtest::ReadWavForTest(kvtest::ReadFile(Dir + "/" + name + kind)));
      ASSERT_TRUE(out.back().ok) << name << kind << ": " << out.back().error;
    }
  }
  EXPECT_GE(out[0].data.size(), 22050u * 4);
  EXPECT_TRUE(out[2].data == out[0].data);  // played
  EXPECT_TRUE(out[3].data == out[1].data);  // decoded to a file
}

TEST_F(PlayerPlayTest, NoToTheValidityQuestionOpensNothing) {
  CreateForm();
  const std::string notMp3 = Dir + "/fake.mp3";
  kvtest::WriteFile(notMp3, std::vector<std::uint8_t>(1000, 0x41));
  Driver->expectOpenDialog(notMp3);
  Driver->expectMessage("File does not appear to be a valid MP3 File", mrNo);
  Form->OpenSpdBtn1Click(nullptr);
  EXPECT_FALSE(Form->IsOpen);
  Form->PlayBitBtn1Click(nullptr);
  EXPECT_FALSE(Form->PlayActive());
}

TEST_F(PlayerPlayTest, DecodeToAnUncreatableWavGoesOn) {
  CreateForm();
  OpenSine("dec.mp3", 2, 44100, 0.5);
  Driver->expectSaveDialog(Dir + "/no/such/folder/out.wav");
  Driver->expectMessage(
      "FATAL Decoder Startup Error #300\n\r" + Dir + "/no/such/folder/out.wav: No such file or directory",
      mrOk);
  KvClick(Form->DecSpdBtn1);
  EXPECT_TRUE(Driver->Halts.empty());
  EXPECT_FALSE(Form->IsOpen);
  EXPECT_TRUE(Form->OpenSpdBtn1->Enabled());
}

}  // namespace
