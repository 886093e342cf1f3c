// Modify sample data, insert sample data and truncation to CD sectors on the real main
// window: the window of the individual tool, the codec of the range tool, the chosen
// channels of multichannel files, the length units and the 4 GiB refusal.
#include "EditTestSupport.h"
#include "U_InsSmpl.h"
#include "U_ModIndSmpl.h"
#include "U_ModSelRnge.h"
#include "U_SelModOpt.h"

using kvtest::WavSpec;

using SamplesTest = EditTest;

namespace {
// Queues the answer for the modify option dialog. It saves a screenshot, picks item 1 (which the
// tests below follow with the range dialog) and presses OK.
void ChooseRange(TestDriver& D) {
  D.expectModal<TSlctModOptnDlg>([](ModalHandle& h) {
    KvSaveShot(h.form(), "edit_modify_option");
    h.form<TSlctModOptnDlg>()->SlctModOpGrpBx->SetItemIndex(1);
    h.click(h.form<TSlctModOptnDlg>()->OKBtn);
  });
}
// Queues the answer for the range dialog. The lambda captures by value because it runs later,
// inside the command, after this helper has returned. Check lists the channel rows to tick before
// Value is typed, and Ok false presses Cancel instead.
void RangeValue(TestDriver& D, const String& Value, bool Ok = true, std::vector<int> Check = {}) {
  D.expectModal<TModSelRngeDlg>([=](ModalHandle& h) {
    auto* d = h.form<TModSelRngeDlg>();
    for (int k : Check) d->MultiChChkLstBx->SetChecked(k, true);
    d->ModRngEdit->SetText(Value);
    h.click(Ok ? d->OKBtn : d->CancelBtn);
  });
}
}  // namespace

TEST_F(SamplesTest, RangeToOneValueStoresEachWidth) {
  // 8-bit samples are stored unsigned with 128 as zero, so "0", "-128" and "127" must land as
  // bytes 128, 0 and 255.
  Open("m8.wav", CodedSpec(WavSpec::Pcm(1, 8), 10));
  struct Row {
    const char* Value;
    std::uint8_t Byte;
  } rows[] = {{"0", 128}, {"-128", 0}, {"127", 255}};
  for (const Row& r : rows) {
    // Select(3, 2) covers 1-based frames 3 and 4, which are bytes Hdr()+2 and Hdr()+3 of one-byte
    // frames. It is repeated each row so every pass starts from the same selection.
    Select(3, 2);
    ChooseRange(*Driver);
    RangeValue(*Driver, r.Value);
    Form->ModifySample1Click(nullptr);
    const auto w = Work();
    EXPECT_EQ(w[Hdr() + 2], r.Byte) << r.Value;
    EXPECT_EQ(w[Hdr() + 3], r.Byte) << r.Value;
    // The coded sample of 0-based frame f, channel c is 1 + 10f + c, so frame 5 (f = 4) holds 41,
    // stored as 128 + 41.
    EXPECT_EQ(w[Hdr() + 4], 128 + 41) << r.Value;  // frame 5 untouched
  }
  EXPECT_TRUE(Form->gfModified);
  EXPECT_EQ(Form->gfCursorPos, 3u);  // selection kept
}

TEST_F(SamplesTest, OutOfRangeValueStaysTypedAndIsRefusedAtOk) {
  Open("s16.wav", CodedSpec(WavSpec::Pcm(2, 16), 10));
  const auto before = Work();
  Select(1, 5);
  ChooseRange(*Driver);
  // Every answer below is queued before the single command call at the end, and the driver hands
  // them out in order as the dialog reopens after each refusal.
  Driver->expectModal<TModSelRngeDlg>([](ModalHandle& h) {
    auto* d = h.form<TModSelRngeDlg>();
    EXPECT_EQ(d->ValTrkBr->Max(), 32767);
    d->ModRngEdit->SetText("40000");
    Word key = '0';
    d->ModRngEdit->OnKeyUp(d->ModRngEdit, key, {});  // typing moves the bar, never back
    EXPECT_EQ(d->ValTrkBr->Position(), 32767);
    EXPECT_EQ(d->ModRngEdit->Text(), "40000");
    KvSaveShot(d, "edit_modify_range_pcm");
    h.click(d->OKBtn);
  });
  Driver->expectMessage("Numeric Input Out of Range! (-32768 to 32767)");
  // After the out-of-range message the dialog reopens with the typed text kept.
  Driver->expectModal<TModSelRngeDlg>([](ModalHandle& h) {
    EXPECT_EQ(h.form<TModSelRngeDlg>()->ModRngEdit->Text(), "40000");
    h.form<TModSelRngeDlg>()->ModRngEdit->SetText("x1");
    h.click(h.form<TModSelRngeDlg>()->OKBtn);
  });
  Driver->expectMessage("Numeric Input Required !");
  // After the non-numeric text the dialog reopens with its text reset to "0".
  Driver->expectModal<TModSelRngeDlg>([](ModalHandle& h) {
    EXPECT_EQ(h.form<TModSelRngeDlg>()->ModRngEdit->Text(), "0");
    h.click(h.form<TModSelRngeDlg>()->CancelBtn);
  });
  // Cancel ends the command, so the working bytes must equal those taken before it.
  Form->ModifySample1Click(nullptr);
  EXPECT_EQ(Work(), before);
}

TEST_F(SamplesTest, MultichannelRangeWritesCheckedChannelsOnly) {
  Open("mc24.wav", CodedSpec(WavSpec::Extensible(6, 24), 10));
  Select(2, 3);
  ChooseRange(*Driver);
  Driver->expectModal<TModSelRngeDlg>([](ModalHandle& h) {
    auto* d = h.form<TModSelRngeDlg>();
    EXPECT_TRUE(d->MultiChanPnl->Visible());
    EXPECT_FALSE(d->DualChPnl->Visible());
    EXPECT_EQ(d->MultiChChkLstBx->Items()->Count(), 6);
    KvSaveShot(d, "edit_modify_range_ext");
    h.click(d->OKBtn);  // nothing checked
  });
  Driver->expectMessage("At Least One Channel Must Be Selected !");
  // Select(2, 3) covers 0-based frames 1 to 3, so only those frames of the ticked channels 1 and 4
  // become -1, and every other sample keeps 1 + 10f + c.
  RangeValue(*Driver, "-1", true, {1, 4});
  Form->ModifySample1Click(nullptr);
  const auto v = Samples();
  for (int f = 0; f < 10; ++f)
    for (int c = 0; c < 6; ++c) {
      const bool set = f >= 1 && f <= 3 && (c == 1 || c == 4);
      EXPECT_EQ(v[f * 6 + c], set ? -1 : 1 + 10 * f + c) << f << "," << c;
    }
}

TEST_F(SamplesTest, IndividualWindowBoundsAndRefusal) {
  Open("long.wav", CodedSpec(WavSpec::Pcm(1, 16), 100));
  // Each row gives a cursor and the window the dialog opens with, as offsets from the cursor. The
  // window reaches at most 30 frames after the cursor, and 30 before it only from cursor 32 on, so
  // cursor 31 still starts at 0 and cursor 100, the last frame, stops at 0.
  struct Row {
    std::uint32_t Cursor;
    int Start, Stop;
  } rows[] = {{1, 0, 30}, {2, 0, 30}, {31, 0, 30}, {32, -30, 30}, {100, -30, 0}};
  for (const Row& r : rows) {
    Select(r.Cursor, 0);
    Driver->expectModal<TModIndSmplDlg>([=](ModalHandle& h) {
      auto* d = h.form<TModIndSmplDlg>();
      EXPECT_EQ(d->ModIndStart, r.Start) << r.Cursor;
      EXPECT_EQ(d->ModIndStop, r.Stop) << r.Cursor;
      // The first array entry is the sample under the cursor, 1 + 10 × (Cursor − 1) for mono.
      EXPECT_EQ(d->ModIndCh1SmplArray[0], static_cast<Integer>(1 + 10 * (r.Cursor - 1)));
      EXPECT_EQ(d->ModIndCh2ChnST->Caption(), "Not Present or MONO");
      EXPECT_FALSE(d->ModIndCh2PntBx->Visible());
      h.click(d->ModIndDlgCnclBtn);
    });
    Form->ModifySample1Click(nullptr);
  }
  Form->Close1Click(nullptr);
  // With exactly 31 frames the dialog still opens at cursor 1, but cursor 2 is refused with a
  // message instead.
  Open("short.wav", CodedSpec(WavSpec::Pcm(1, 16), 31));
  Select(1, 0);
  Driver->expectModal<TModIndSmplDlg>(
      [](ModalHandle& h) { h.click(h.form<TModIndSmplDlg>()->ModIndDlgCnclBtn); });
  Form->ModifySample1Click(nullptr);
  Select(2, 0);
  Driver->expectMessage("Modify Requires At Least 31 Samples !");
  Form->ModifySample1Click(nullptr);
}

TEST_F(SamplesTest, IndividualValuesApplyAtTheCurrentIndexOnly) {
  Open("st.wav", CodedSpec(WavSpec::Pcm(2, 16), 100));
  Select(40, 0);
  Driver->expectModal<TModIndSmplDlg>([](ModalHandle& h) {
    auto* d = h.form<TModIndSmplDlg>();
    // Cursor 40 is 0-based frame 39, whose left sample is 1 + 390 + 0 = 391.
    EXPECT_EQ(d->ModIndCh1ChnST->Caption(), "Left Channel ------ Value: 391");
    // The scroll bar holds the bitwise complement of the value, ~391 = -392, which is why values
    // are set below as ~v.
    EXPECT_EQ(d->ModIndCh1ValScrlBr->Position(), -392);  // the complement
    EXPECT_EQ(d->ModIndCh1ValScrlBr->Min(), -32768);
    d->ModIndCh1ValScrlBr->SetPosition(~-5);
    EXPECT_EQ(d->ModIndCh1ChnST->Caption(), "Left Channel ------ Value: -5");
    d->ModIndCursPosScrlBr->SetPosition(1);  // moving on forgets the unapplied value
    d->ModIndCursPosScrlBr->SetPosition(0);
    // Back at index 0 the array holds 391 again, so the -5 was dropped, and OK applies only the
    // right channel's 7.
    EXPECT_EQ(d->ModIndCh1SmplArray[0], 391);
    d->ModIndCh2ValScrlBr->SetPosition(~7);
    KvSaveShot(d, "edit_modify_individual_pcm");
    h.click(d->ModIndDlgOKBtn);
  });
  Form->ModifySample1Click(nullptr);
  const auto v = Samples();
  EXPECT_EQ(v[39 * 2], 391);
  EXPECT_EQ(v[39 * 2 + 1], 7);
  // Frame 40's right sample, 1 + 400 + 1 = 402, shows the next frame is left alone.
  EXPECT_EQ(v[40 * 2 + 1], 402);
  EXPECT_TRUE(Form->gfModified);
}

TEST_F(SamplesTest, IndividualMultichannelWritesTheChosenChannelOnly) {
  const auto file = Open("mc6.wav", CodedSpec(WavSpec::Extensible(6, 16), 80));
  Select(40, 0);
  // With more than two channels the command first opens the range dialog as a channel chooser,
  // with its value panel hidden.
  Driver->expectModal<TModSelRngeDlg>([](ModalHandle& h) {
    auto* d = h.form<TModSelRngeDlg>();
    EXPECT_EQ(d->Caption(), "Choose Channels.....");
    EXPECT_FALSE(d->ModRngPnl->Visible());
    for (int k : {0, 2, 5}) d->MultiChChkLstBx->SetChecked(k, true);
    KvSaveShot(d, "edit_modify_chooser");
    h.click(d->OKBtn);
  });
  // Ticking three channels is refused and the chooser reopens with its ticks kept. Clearing 0 and
  // 5 then leaves channel 2 alone.
  Driver->expectMessage("Only A Maximum Of TWO Channels Can Be Selected At A Time!");
  Driver->expectModal<TModSelRngeDlg>([](ModalHandle& h) {
    auto* d = h.form<TModSelRngeDlg>();
    EXPECT_TRUE(d->MultiChChkLstBx->Checked(5));  // check marks kept
    d->MultiChChkLstBx->SetChecked(0, false);
    d->MultiChChkLstBx->SetChecked(5, false);
    h.click(d->OKBtn);
  });
  Driver->expectModal<TModIndSmplDlg>([](ModalHandle& h) {
    auto* d = h.form<TModIndSmplDlg>();
    EXPECT_EQ(d->ModIndNumChan, 1);
    // Frame 39, channel 2 of six: 1 + 390 + 2 = 393.
    EXPECT_EQ(d->ModIndCh1SmplArray[0], 1 + 390 + 2);
    d->ModIndCh1ValScrlBr->SetPosition(~-1000);
    KvSaveShot(d, "edit_modify_individual_ext");
    h.click(d->ModIndDlgOKBtn);
  });
  Form->ModifySample1Click(nullptr);
  // The expected samples are the opened file with just that one sample replaced.
  auto want = kvtest::DecodeSamples(file.data() + Hdr(), file.size() - Hdr(), 16);
  want[39 * 6 + 2] = -1000;
  EXPECT_EQ(Samples(), want);
}

namespace {
// Queues answers for the insert dialog: the value, the length, the index in the length unit group,
// then Button1.
void InsertAnswer(TestDriver& D, const String& Value, const String& Len, int Unit) {
  D.expectModal<TInsDlg1>([=](ModalHandle& h) {
    auto* d = h.form<TInsDlg1>();
    d->ValEdit->SetText(Value);
    d->LenEdit->SetText(Len);
    d->InsTmeGrp1->SetItemIndex(Unit);
    h.click(d->Button1);
  });
}
}  // namespace

TEST_F(SamplesTest, InsertTenFramesOfMinusOneInSixChannels24Bit) {
  const auto file = Open("i.wav", CodedSpec(WavSpec::Extensible(6, 24), 20));
  // Select(3, 4) puts the insertion at byte Hdr() + 36, two 18-byte frames in (6 channels × 3
  // bytes).
  Select(3, 4);
  InsertAnswer(*Driver, "-1", "10", 0);
  Form->InsertSampleData1Click(nullptr);
  const auto w = Work();
  // Ten 18-byte frames add 180 bytes, each 0xFF, since -1 in 24 bits is three 0xFF bytes.
  ASSERT_EQ(w.size(), file.size() + 180);
  // Only the size at bytes 4 to 7 and the last four header bytes may change; the rest of the
  // header must match.
  EXPECT_TRUE(kvtest::SameBytes(w, 0, file, 0, 4) && kvtest::SameBytes(w, 8, file, 8, Hdr() - 12));
  EXPECT_EQ(std::vector<std::uint8_t>(w.begin() + Hdr() + 36, w.begin() + Hdr() + 216),
            std::vector<std::uint8_t>(180, 0xFF));
  EXPECT_TRUE(kvtest::SameBytes(w, Hdr() + 216, file, Hdr() + 36, file.size() - Hdr() - 36));
  // 20 + 10 frames of 18 bytes each.
  EXPECT_EQ(Form->gfOrigHdr.DataSize, 30u * 18);
  ExpectReset();
  EXPECT_TRUE(Form->gfModified);
}

TEST_F(SamplesTest, InsertLengthUnitsAndChecks) {
  Open("u.wav", CodedSpec(WavSpec::Pcm(2, 16), 10));
  // Frames are 4 bytes here. Unit 0 counts frames. In unit 1, 9 adds 2 frames and 1 adds none, so
  // that unit is cut down to whole 4-byte frames. Unit 2 is proportional: 1000 gives 44100 frames,
  // and 3 gives 132.3, cut to 132.
  struct Row {
    const char* Len;
    int Unit;
    std::uint32_t Added;  // frames
  } rows[] = {{"5", 0, 5}, {"9", 1, 2}, {"1", 1, 0}, {"1000", 2, 44100}, {"3", 2, 132}};
  std::uint32_t frames = 10;
  for (const Row& r : rows) {
    InsertAnswer(*Driver, "0", r.Len, r.Unit);
    // Cleared before each insert so the check after it proves this insert set the flag.
    Form->gfModified = false;
    Form->InsertSampleData1Click(nullptr);
    frames += r.Added;
    EXPECT_EQ(Form->gfOrigHdr.DataSize, frames * 4) << r.Len;
    EXPECT_TRUE(Form->gfModified) << r.Len;  // N = 0 still rebuilds
  }
  // Both refusals and the final Cancel are queued before the one command call. The dialog reopens
  // after each message, the last time showing a length of "1", and Button2 leaves without
  // inserting.
  InsertAnswer(*Driver, "32768", "1", 0);
  Driver->expectMessage("Numeric Input Out of Range! ");
  InsertAnswer(*Driver, "1", "1800001", 2);
  Driver->expectMessage("Length Out of range! (max = 1hr. @ 48k)");
  Driver->expectModal<TInsDlg1>([](ModalHandle& h) {
    EXPECT_EQ(h.form<TInsDlg1>()->LenEdit->Text(), "1");
    KvSaveShot(h.form(), "edit_insert");
    h.click(h.form<TInsDlg1>()->Button2);
  });
  Form->InsertSampleData1Click(nullptr);
  EXPECT_EQ(Form->gfOrigHdr.DataSize, frames * 4);
}

TEST_F(SamplesTest, InsertBeyondFourGigabytesIsRefused) {
  const auto file = Open("big.wav", CodedSpec(WavSpec::Extensible(18, 24, 0x3FFFF), 4));
  Select(2, 1);
  // The product is 9,331,200,000 bytes, beyond the 4,294,967,296 that a 32-bit size field can
  // count.
  InsertAnswer(*Driver, "0", "172800000", 0);  // 172.8 M frames x 54 bytes
  Driver->expectMessage("The result would be larger than a wave file can hold (4 GB) !");
  Form->InsertSampleData1Click(nullptr);
  EXPECT_EQ(Work(), file);
  ExpectReset();
}

// 2500 stereo 16-bit frames are 10000 data bytes. A CD sector is 2352 bytes, and 10000 − 4 × 2352
// = 592, so 9408 bytes (2352 frames) remain.
TEST_F(SamplesTest, TruncateTenThousandDataBytesLoses592) {
  Open("t.wav", CodedSpec(WavSpec::Pcm(2, 16), 2500));
  Select(2300, 100);  // reaches into the tail that goes
  Driver->expectMessage("592 bytes will be truncated. \n\r\n\rProceed ??", mrYes);
  Form->TrunCDRSect1Click(nullptr);
  EXPECT_EQ(Form->gfOrigHdr.DataSize, 9408u);
  EXPECT_EQ(Form->gWrkStream->Size(), 44 + 9408);
  EXPECT_EQ(kvtest::Le32(Work(), 40), 9408u);
  // The RIFF size at offset 4 is 36 plus the data size, and the data size sits at offset 40 of the
  // 44-byte header.
  EXPECT_EQ(kvtest::Le32(Work(), 4), 36u + 9408);
  EXPECT_EQ(Form->gfCursorPos, 2300u);
  // Frames 2300 to 2352 are all that remain of the 100-frame selection, 53 of them.
  EXPECT_EQ(Form->gfSelectedLength, 53u);  // cut to the frames that are left
  EXPECT_TRUE(Form->gfModified);
  // A second call on 9408 data bytes finds no remainder to cut.
  Driver->expectMessage("Already on Boundry - Nothing to Do !!!");
  Form->TrunCDRSect1Click(nullptr);
  Form->gfModified = false;
  Form->Close1Click(nullptr);
  Open("m.wav", CodedSpec(WavSpec::Pcm(1, 16), 100));
  // Mono 16-bit is refused before any question is asked.
  Driver->expectMessage("This effect only valid for 16bit stereo !");
  Form->TrunCDRSect1Click(nullptr);
}

TEST_F(SamplesTest, TruncateBringsACursorInTheTailBackInside) {
  Open("t2.wav", CodedSpec(WavSpec::Pcm(2, 16), 2500));
  Select(2450, 20);
  Driver->expectMessage("592 bytes", mrYes);
  Form->TrunCDRSect1Click(nullptr);
  // Cursor 2450 lies past the last remaining frame, 2352, so it moves there. gfFrom is that
  // frame's byte, 44 + 2351 × 4, and the selection shrinks to one frame.
  EXPECT_EQ(Form->gfCursorPos, 2352u);
  EXPECT_EQ(Form->gfFrom, 44u + 2351u * 4);
  EXPECT_EQ(Form->gfSelectedLength, 1u);
  EXPECT_LE(Form->gfTo, 44u + 9408u);
}
