// Recording from a WAV-file input: the saved file is the header and the input's bytes, in
// whole buffers up to the limit, for each format and limit unit; stop, cancel, the 4 GiB stop.
#include "RecTestSupport.h"

namespace {

struct RecCase {
  const char* Name;
  RecChoice Choice;
  kvtest::WavSpec Spec;    // the recording's format (also the input file's)
  std::size_t InputBytes;  // the input's data; silence follows it
  Cardinal RecTime;        // the limit in bytes, worked out by hand
  std::size_t DataBytes;   // whole buffers up to the first total at or above the limit
};

kvtest::WavSpec RecExtSpec(std::uint16_t Ch, std::uint16_t Bits, std::uint32_t Rate) {
  kvtest::WavSpec s = kvtest::WavSpec::Extensible(Ch, Bits, Ch == 1 ? 1 : 3, Rate);
  s.factBody = std::vector<std::uint8_t>{0, 0, 0, 0};  // the recorder never counts frames
  return s;
}

RecChoice RecLimit(RecChoice C, int Unit, const char* Text) {
  C.Limit = true;
  C.LimitUnit = Unit;
  C.LimitText = Text;
  return C;
}

const RecCase kRecCases[] = {
    // 16-bit stereo 44,100 Hz, 1,000 ms: 176,400 bytes; 16,384-byte buffers, 11 of them.
    {"S16ms", RecLimit({false, 7, 1, 1}, 1, "1000"), kvtest::WavSpec::Pcm(2, 16, 44100), 200000, 176400,
     180224},
    // 8-bit mono 8,000 Hz, 10,000 samples; 8,192-byte buffers; the input runs out after 12,000.
    {"M8samples", RecLimit({false, 0, 0, 0}, 0, "10000"), kvtest::WavSpec::Pcm(1, 8, 8000), 12000, 10000,
     16384},
    // 16-bit mono 11,025 Hz, 333 ms: 333 x 22,050 / 1,000 = 7,342.65 -> 7,342.
    {"M16ms", RecLimit({false, 1, 1, 0}, 1, "333"), kvtest::WavSpec::Pcm(1, 16, 11025), 9000, 7342, 8192},
    // 24-bit two-channel EXTENSIBLE 96,000 Hz, 100,001 bytes -> 99,996; 49,152-byte buffers.
    {"MC24size", RecLimit({true, 2, 1, 1}, 2, "100001"), RecExtSpec(2, 24, 96000), 150000, 99996, 147456},
    // 16-bit mono EXTENSIBLE 48,000 Hz, 250 ms: 24,000 bytes; 16,384-byte buffers.
    {"MC16ms", RecLimit({true, 1, 0, 0}, 1, "250"), RecExtSpec(1, 16, 48000), 40000, 24000, 32768},
};

TEST_F(RecTest, EachFormatAndLimitUnitYieldsTheInputBytesInWholeBuffers) {
  CreateForm();
  for (const RecCase& c : kRecCases) {
    SCOPED_TRACE(c.Name);
    const std::vector<std::uint8_t> input = RecPattern(c.InputBytes);
    SetInput(c.Spec, input);
    StartRecording(c.Choice);
    ASSERT_TRUE(Form->gfRecording);
    EXPECT_EQ(Form->gfRecTime, c.RecTime);
    EXPECT_EQ(Form->WavModeTxt1->Caption(), "Recording");
    const std::string path = Dir + "/" + c.Name + ".wav";
    Driver->expectSaveDialog(path);
    RecordUntilEnd();
    ASSERT_FALSE(Form->gfRecording);

    const std::uint8_t silence = c.Spec.bits == 8 ? 128 : 0;
    std::vector<std::uint8_t> data(c.DataBytes, silence);
    std::copy_n(input.begin(), std::min(input.size(), data.size()), data.begin());
    kvtest::WavSpec want = c.Spec;
    want.data = data;
    EXPECT_EQ(kvtest::DescribeByteDiff(kvtest::ReadFile(path), kvtest::BuildWav(want)), "");
    EXPECT_EQ(Form->gRecStream, nullptr);
    EXPECT_FALSE(Form->gfRecStreamOpen);
    EXPECT_TRUE(Form->New1->Enabled());
  }
}

TEST_F(RecTest, StopEndsTheRecordingWithTheBuffersWrittenSoFar) {
  CreateForm();
  const std::vector<std::uint8_t> input = RecPattern(100000);
  SetInput(kvtest::WavSpec::Pcm(1, 16, 44100), input);
  StartRecording({false, 7, 1, 0});
  EXPECT_EQ(Form->gfRecTime, 0u);
  KvAdvanceSettled(100);
  KvAdvanceSettled(100);  // 8,820 frames: the first 8,192-frame buffer is back and written
  KvClick(Form->StopSpeedButton1);
  EXPECT_TRUE(Form->gfRecording);  // the buffers at the device still have to come back
  Driver->expectSaveDialog(Dir + "/stop.wav");
  RecordUntilEnd();
  kvtest::WavSpec want = kvtest::WavSpec::Pcm(1, 16, 44100);
  want.data.assign(input.begin(), input.begin() + 16384);
  EXPECT_EQ(kvtest::DescribeByteDiff(kvtest::ReadFile(Dir + "/stop.wav"), kvtest::BuildWav(want)), "");
}

// A recording cannot be made again: a save the system refuses names the file and the reason
// and offers the dialog again with the recording kept.
TEST_F(RecTest, ARefusedSaveOffersTheDialogAgainWithTheRecordingKept) {
  CreateForm();
  const std::vector<std::uint8_t> input = RecPattern(100000);
  SetInput(kvtest::WavSpec::Pcm(1, 16, 44100), input);
  StartRecording({false, 7, 1, 0});
  KvAdvanceSettled(100);
  KvAdvanceSettled(100);
  KvClick(Form->StopSpeedButton1);
  const std::string refused = Dir + "/no-such-folder/rec.wav", saved = Dir + "/rec.wav";
  Driver->expectSaveDialog(refused);
  Driver->expectMessage("File Save Error!!\n\r" + refused + "\n\rNo such file or directory");
  Driver->expectSaveDialog(saved);
  RecordUntilEnd();
  EXPECT_FALSE(Form->gfRecording);
  EXPECT_EQ(Form->gRecStream, nullptr);
  kvtest::WavSpec want = kvtest::WavSpec::Pcm(1, 16, 44100);
  want.data.assign(input.begin(), input.begin() + 16384);
  EXPECT_EQ(kvtest::DescribeByteDiff(kvtest::ReadFile(saved), kvtest::BuildWav(want)), "");
}

TEST_F(RecTest, ARecordingStoppedBeforeAnyBufferHoldsOnlyThePatchedHeader) {
  CreateForm();
  SetInput(kvtest::WavSpec::Pcm(2, 16, 44100), RecPattern(1000));
  StartRecording({});
  KvClick(Form->StopSpeedButton1);
  Driver->expectSaveDialog(Dir + "/empty.wav");
  RecordUntilEnd();
  const std::vector<std::uint8_t> file = kvtest::ReadFile(Dir + "/empty.wav");
  ASSERT_EQ(file.size(), 44u);
  EXPECT_EQ(kvtest::Le32(file, 4), 36u);
  EXPECT_EQ(kvtest::Le32(file, 40), 0u);
}

TEST_F(RecTest, ARecordingStopsBeforeTheBufferThatWouldPassTheWaveSizeLimit) {
  // Only the size a header can describe is lowered; the recording runs as it would at 4 GiB.
  TMainForm::RecMaxFileBytes = 44 + 3 * 16384 + 16383;
  CreateForm();
  const std::vector<std::uint8_t> input = RecPattern(100000);
  SetInput(kvtest::WavSpec::Pcm(2, 16, 44100), input);
  StartRecording({});
  Driver->expectSaveDialog(Dir + "/big.wav");
  RecordUntilEnd();
  ASSERT_FALSE(Form->gfRecording);
  kvtest::WavSpec want = kvtest::WavSpec::Pcm(2, 16, 44100);
  want.data.assign(input.begin(), input.begin() + 3 * 16384);
  EXPECT_EQ(kvtest::DescribeByteDiff(kvtest::ReadFile(Dir + "/big.wav"), kvtest::BuildWav(want)), "");
  EXPECT_TRUE(Driver->Messages.size() == 1u);  // the confirmation only: the stop is silent
}

TEST_F(RecTest, CancellingTheSaveDiscardsTheRecordingAndReturnsToIdle) {
  CreateForm();
  SetInput(kvtest::WavSpec::Pcm(2, 16, 44100), RecPattern(50000));
  StartRecording(RecLimit({}, 1, "100"));
  EXPECT_FALSE(Form->New1->Enabled());
  EXPECT_FALSE(Form->Open1->Enabled());
  EXPECT_FALSE(Form->OpenButton1->Visible());
  EXPECT_TRUE(Form->CloseButton1->Visible());
  EXPECT_TRUE(Form->StopSpeedButton1->Enabled());
  Driver->expectSaveDialogCancel();
  RecordUntilEnd();
  EXPECT_FALSE(Form->gfRecording);
  EXPECT_EQ(Form->gRecStream, nullptr);
  EXPECT_FALSE(Form->gfWavInDeviceOpen);
  EXPECT_EQ(Form->WavModeTxt1->Caption(), "CLOSED");
  EXPECT_TRUE(Form->New1->Enabled());
  EXPECT_TRUE(Form->Open1->Enabled());
  EXPECT_TRUE(Form->OpenButton1->Visible());
  EXPECT_FALSE(Form->CloseButton1->Visible());
  EXPECT_FALSE(Form->StopSpeedButton1->Enabled());
  EXPECT_FALSE(Form->ClipPnl1->Visible());
  EXPECT_TRUE(Form->EditPanel1->Visible());
  EXPECT_FALSE(Form->Decode1->Enabled());  // left as the recording set it
  EXPECT_FALSE(Form->WavTimer1->Enabled());
}

TEST_F(RecTest, ClosingTheWindowDuringARecordingReleasesDeviceAndStream) {
  CreateForm();
  SetInput(kvtest::WavSpec::Pcm(2, 16, 44100), RecPattern(50000));
  StartRecording({});
  KvAdvanceSettled(150);
  ASSERT_TRUE(Form->gfRecording);
  Form->CloseWavInDevice(false);  // what shut-down does; no save is offered
  EXPECT_FALSE(Form->gfWavInDeviceOpen);
  EXPECT_EQ(Form->gRecStream, nullptr);
  EXPECT_FALSE(Form->gfRecording);
  // Buffers the reset handed back arrive later and change nothing.
  KvAdvanceSettled(500);
  EXPECT_EQ(Form->WavModeTxt1->Caption(), "CLOSED");
  // The device was really given back: the next recording opens it and runs to its end.
  StartRecording(RecLimit({}, 1, "100"));
  EXPECT_TRUE(Form->gfRecording);
  Driver->expectSaveDialogCancel();
  RecordUntilEnd();
  EXPECT_FALSE(Form->gfWavInDeviceOpen);
}

}  // namespace
