// The real views of the main window painted offscreen: traces, zero lines, cursor and
// selection columns, the overview, the mouse in both views, the scroll bar and the fields.
// Two pictures of the editor go to shots/ of the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "MainFormFixture.h"
#include "SysUtils.h"
#include "U_ChooseEWChan.h"
#include "WaveDisplayModel.h"

namespace {

class DisplayGuiTest : public MainFormTest {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    CreateForm();
    Form->Show();
    KvPump();
  }
  void TearDown() override {
    if (Form->gfWrkStreamOpen) {
      Form->gfModified = false;
      Form->Close1Click(nullptr);
    }
    MainFormTest::TearDown();
  }

  void Open(const std::string& Name, const kvtest::WavSpec& Spec) {
    OpenWav(Name, Spec);
    ASSERT_TRUE(Form->gfWrkStreamOpen);
    KvPump();
  }

  TColor EditPixel(int x, int y) const { return Form->EditPaintBox1->Canvas()->Pixels(x, y); }
  TColor OverPixel(int x, int y) const { return Form->FullWavePaintBox1->Canvas()->Pixels(x, y); }

  // A drag in the edit view from X0 to X1 (left button).
  void EditDrag(int X0, int X1, TShiftState Up = {}) {
    Form->EditPaintBox1MouseDown(Form->EditPaintBox1, mbLeft, {ssLeft}, X0, 10);
    Form->EditPaintBox1MouseMove(Form->EditPaintBox1, {ssLeft}, (X0 + X1) / 2, 10);
    Form->EditPaintBox1MouseMove(Form->EditPaintBox1, {ssLeft}, X1, 10);
    Form->EditPaintBox1MouseUp(Form->EditPaintBox1, mbLeft, Up, X1, 10);
  }
};

// Stereo 16-bit, each channel constant: the traces are flat lines at known heights.
kvtest::WavSpec FlatStereo(std::size_t Frames, std::int32_t Left, std::int32_t Right) {
  kvtest::WavSpec s = kvtest::WavSpec::Pcm(2, 16);
  std::vector<std::int32_t> v;
  for (std::size_t i = 0; i < Frames; ++i) {
    v.push_back(Left);
    v.push_back(Right);
  }
  s.SetSamples(v);
  return s;
}

TEST_F(DisplayGuiTest, TracesZeroLinesCursorAndSelection) {
  Open("flat.wav", FlatStereo(20000, 16000, -16000));
  const int w = Form->EditPaintBox1->Width();
  const int h = Form->EditPaintBox1->Height() / 2;
  ASSERT_GT(w, 300);
  const Integer d = ScaleDivisor(16, h);
  const Integer z = ZeroLineY(16, d);
  const Integer yTop = SampleY(16, 16000, d);
  const Integer yBot = h + SampleY(16, -16000, d);
  ASSERT_NE(yTop, z);

  // Opening leaves the cursor on frame 1: a lime column 0 under the traces.
  EXPECT_EQ(EditPixel(250, yTop), clRed);
  EXPECT_EQ(EditPixel(250, yBot), clRed);
  EXPECT_EQ(EditPixel(250, z), clBlack);
  EXPECT_EQ(EditPixel(250, h + z), clBlack);
  EXPECT_EQ(EditPixel(250, yTop + 3), clBtnFace);
  EXPECT_EQ(EditPixel(0, yTop + 3), clLime);
  EXPECT_EQ(Form->LeftStaticText1->Caption(), "Left Value = 16000");
  EXPECT_EQ(Form->RightStaticText1->Caption(), "Right Value = -16000");

  // Drag right from column 100 to 150: 51 frames from frame 101.
  EditDrag(100, 150);
  EXPECT_EQ(Form->gfCursorPos, 101u);
  EXPECT_EQ(Form->gfSelectedLength, 51u);
  EXPECT_TRUE(Form->gfSmplSelected);
  EXPECT_EQ(Form->gfFrom, 44u + 100 * 4);
  EXPECT_EQ(Form->gfTo, 44u + 151 * 4);
  EXPECT_EQ(Form->SizeEdit2->Text(), "51");
  EXPECT_EQ(Form->PosEdit1->Text(), "101");
  EXPECT_TRUE(Form->SavSelAS->Enabled());
  EXPECT_EQ(EditPixel(100, yTop + 3), clLime);
  EXPECT_EQ(EditPixel(101, yTop + 3), clTeal);
  EXPECT_EQ(EditPixel(150, h + 5), clTeal);
  EXPECT_EQ(EditPixel(151, yTop + 3), clBtnFace);
  EXPECT_EQ(EditPixel(99, yTop + 3), clBtnFace);
  EXPECT_EQ(EditPixel(120, yTop), clRed);  // the trace lies over the selection
  EXPECT_EQ(EditPixel(0, yTop + 3), clBtnFace);

  // The overview: the trace, the cursor column in white and the selection in blue (XOR on black).
  const int ow = Form->FullWavePaintBox1->Width();
  const int oh = Form->FullWavePaintBox1->Height();
  ASSERT_TRUE(Form->gfImageArrayValid);
  const Cardinal g = 20000u / static_cast<Cardinal>(ow);
  const int c0 = static_cast<int>(100 / g);
  const int c1 = static_cast<int>(151 / g);
  const Integer yo = SampleY(16, 0, ScaleDivisor(16, oh));  // the mean of the two channels is 0
  EXPECT_EQ(Form->ImageArray[10], yo);
  EXPECT_EQ(OverPixel(ow / 2, yo), clLime);
  EXPECT_EQ(OverPixel(ow / 2, yo + 4), clBlack);
  EXPECT_EQ(OverPixel(c0, yo + 4), clWhite);
  if (c1 > c0) {
    EXPECT_EQ(OverPixel(c1, yo + 4), clBlue);
  }
  EXPECT_EQ(OverPixel(c1 + 1, yo + 4), clBlack);
}

TEST_F(DisplayGuiTest, RubberLineStaysUntilTheViewIsRepainted) {
  Open("flat.wav", FlatStereo(20000, 16000, -16000));
  const int y = Form->EditPaintBox1->Height() / 2 - 2;
  Form->EditPaintBox1MouseDown(Form->EditPaintBox1, mbLeft, {ssLeft}, 50, 10);
  Form->EditPaintBox1MouseMove(Form->EditPaintBox1, {ssLeft}, 80, 10);
  // XOR lime over the button face at the press column and at the pointer.
  const TColor xorFace = clBtnFace ^ clLime;
  EXPECT_EQ(EditPixel(80, y), xorFace);
  EXPECT_EQ(EditPixel(50, y), xorFace);
  KvPump();  // no expose repaints the view
  EXPECT_EQ(EditPixel(80, y), xorFace);
  Form->EditPaintBox1MouseMove(Form->EditPaintBox1, {ssLeft}, 90, 10);
  EXPECT_EQ(EditPixel(80, y), clBtnFace);
  EXPECT_EQ(EditPixel(90, y), xorFace);
  Form->EditPaintBox1MouseUp(Form->EditPaintBox1, mbLeft, {}, 90, 10);
  EXPECT_EQ(EditPixel(90, y), clTeal);
  EXPECT_EQ(Form->gfSelectedLength, 41u);
}

// The pointer over either view with no button held: each move is stored, nothing is drawn.
TEST_F(DisplayGuiTest, HoverStoresThePointerAndDrawsNothing) {
  Open("flat.wav", FlatStereo(20000, 16000, -16000));
  const int y = Form->EditPaintBox1->Height() / 2 - 2;
  KvHoverMouse(Form->EditPaintBox1, 70, 12);
  EXPECT_EQ(Form->gfMouseDnMove.x, 70);
  EXPECT_EQ(Form->gfMouseDnMove.y, 12);
  EXPECT_EQ(EditPixel(70, y), clBtnFace);
  KvHoverMouse(Form->FullWavePaintBox1, 33, 4);
  EXPECT_EQ(Form->gfMouseDnMove.x, 33);
  EXPECT_EQ(Form->gfMouseDnMove.y, 4);
  EXPECT_FALSE(Form->gfSelecting);
}

TEST_F(DisplayGuiTest, CtrlClickExtendsAndOverviewDragMovesTheEditFrame) {
  Open("flat.wav", FlatStereo(20000, 16000, -16000));
  EditDrag(200, 200);
  EXPECT_EQ(Form->gfCursorPos, 201u);
  EXPECT_FALSE(Form->gfSmplSelected);
  EXPECT_FALSE(Form->SavSelAS->Enabled());
  Form->EditPaintBox1MouseDown(Form->EditPaintBox1, mbLeft, {ssLeft, ssCtrl}, 50, 10);
  Form->EditPaintBox1MouseUp(Form->EditPaintBox1, mbLeft, {ssCtrl}, 50, 10);
  EXPECT_EQ(Form->gfCursorPos, 51u);
  EXPECT_EQ(Form->gfSelectedLength, 151u);
  EXPECT_EQ(Form->gfFrom, 44u + 50 * 4);
  EXPECT_EQ(Form->gfTo, 44u + 201 * 4);
  EXPECT_EQ(Form->PosEdit1->Text(), "51");

  // A drag in the overview past its right edge selects to the end of the data and shows
  // the cursor's edit frame.
  const int ow = Form->FullWavePaintBox1->Width();
  const Cardinal g = 20000u / static_cast<Cardinal>(ow);
  Form->FullWavePaintBox1MouseDown(Form->FullWavePaintBox1, mbLeft, {ssLeft}, 100, 5);
  Form->FullWavePaintBox1MouseMove(Form->FullWavePaintBox1, {ssLeft}, ow + 40, 5);
  Form->FullWavePaintBox1MouseUp(Form->FullWavePaintBox1, mbLeft, {}, ow + 40, 5);
  EXPECT_EQ(Form->gfCursorPos, 100 * g + 1);
  EXPECT_EQ(Form->gfTo, 44u + 20000 * 4);
  EXPECT_EQ(Form->gfSelectedLength, 20000 - 100 * g);
  const int w = Form->EditPaintBox1->Width();
  EXPECT_EQ(Form->ScrollBar1->Position(), static_cast<int>(100 * g / static_cast<Cardinal>(w)) + 1);
  EXPECT_EQ(Form->gfFrameNumber, Form->ScrollBar1->Position());
}

TEST_F(DisplayGuiTest, ZoomScrollAndTheShortLastFrame) {
  Open("flat.wav", FlatStereo(1000, 16000, -16000));
  const int w = Form->EditPaintBox1->Width();
  const int h = Form->EditPaintBox1->Height() / 2;
  const Integer yTop = SampleY(16, 16000, ScaleDivisor(16, h));
  ASSERT_LT(w, 1000);
  EXPECT_EQ(Form->ScrollBar1->Max(), 2);
  Form->ScrollBar1->SetPosition(2);  // the change event paints the last frame
  EXPECT_EQ(Form->gfFrameNumber, 2);
  EXPECT_EQ(Form->gfEditWidth, 1000 - w);
  EXPECT_EQ(EditPixel(1000 - w - 1, yTop), clRed);
  EXPECT_EQ(EditPixel(1000 - w, yTop), clBtnFace);

  // A zoom larger than the file: one frame, nothing drawn past the data.
  Form->ZoomEdit1->SetText("5000");
  Form->ZoomEdit1Exit(Form->ZoomEdit1);
  EXPECT_EQ(Form->gfZoom, 5000);
  EXPECT_EQ(Form->ScrollBar1->Max(), 1);
  EXPECT_EQ(Form->ScrollBar1->Position(), 1);
  for (int x = 1; x < w; x += 37) EXPECT_NE(EditPixel(x, yTop), clRed) << x;

  // "Whole File" fits the stream into the view.
  Form->WholeFile1Click(nullptr);
  EXPECT_EQ(Form->gfZoom, std::max(1, (44 + 4000) / 4 / w));
  EXPECT_EQ(Form->ZoomEdit1->Text(), IntToStr(Form->gfZoom));
}

TEST_F(DisplayGuiTest, FieldsAndSpinners) {
  Open("flat.wav", FlatStereo(1000, 100, -100));
  Driver->expectMessage("Position Out of Range");
  Form->PosEdit1->SetText("1001");
  Form->PosEdit1Exit(Form->PosEdit1);
  EXPECT_EQ(Form->gfCursorPos, 1u);
  EXPECT_EQ(Form->PosEdit1->Text(), "1");
  Form->PosEdit1->SetText("995");
  char enter = '\r';
  Form->PosEdit1KeyPress(Form->PosEdit1, enter);
  EXPECT_EQ(Form->gfCursorPos, 995u);
  EXPECT_EQ(Form->gfFrom, 44u + 994 * 4);
  EXPECT_EQ(Form->ScrollBar1->Position(), 2);

  Driver->expectMessage("Length Out of Range");
  Form->SizeEdit2->SetText("7");
  Form->SizeEdit2Exit(Form->SizeEdit2);
  EXPECT_EQ(Form->gfSelectedLength, 0u);
  Form->SizeEdit2->SetText("6");
  Form->SizeEdit2Exit(Form->SizeEdit2);
  EXPECT_EQ(Form->gfSelectedLength, 6u);
  EXPECT_EQ(Form->gfTo, 44u + 994 * 4 + 6 * 4 - 1);
  Form->SizeUpDown1->ClickButton(btNext);  // already at the last frame
  EXPECT_EQ(Form->SizeEdit2->Text(), "6");
  Form->SizeUpDown1->ClickButton(btPrev);
  EXPECT_EQ(Form->gfSelectedLength, 5u);

  for (int i = 0; i < 8; ++i) Form->CursorUpDown1->ClickButton(btNext);
  EXPECT_EQ(Form->gfCursorPos, 1000u);
  EXPECT_EQ(Form->PosEdit1->Text(), "1000");
  Form->CursorUpDown1->ClickButton(btPrev);
  EXPECT_EQ(Form->gfCursorPos, 999u);
  EXPECT_EQ(Form->gfFrom, 44u + 998 * 4);

  Driver->expectMessage("Numeric Input Required");
  char key = 'x';
  Form->ZoomEdit1KeyPress(Form->ZoomEdit1, key);
  EXPECT_EQ(key, 0);
  Form->ZoomUpDown1->ClickButton(btNext);
  EXPECT_EQ(Form->gfZoom, 2);
  Form->ZoomUpDown1->ClickButton(btPrev);
  Form->ZoomUpDown1->ClickButton(btPrev);
  EXPECT_EQ(Form->gfZoom, 1);
  EXPECT_EQ(Driver->Beeps.size(), 3u);
}

TEST_F(DisplayGuiTest, WithoutAFileFieldsDiscardKeysAndViewsStayEmpty) {
  char key = '5';
  Form->ZoomEdit1KeyPress(Form->ZoomEdit1, key);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(Form->ZoomEdit1->Text(), "1");
  key = '\r';
  Form->PosEdit1KeyPress(Form->PosEdit1, key);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(Form->PosEdit1->Text(), "1");
  Form->EditPaintBox1MouseDown(Form->EditPaintBox1, mbLeft, {ssLeft}, 40, 10);
  Form->EditPaintBox1MouseUp(Form->EditPaintBox1, mbLeft, {}, 90, 10);
  EXPECT_FALSE(Form->gfSelecting);
  EXPECT_EQ(Form->gfSelectedLength, 0u);
  Form->UpdateWaveDisplay();
  EXPECT_EQ(OverPixel(10, 10), clBlack);
  EXPECT_FALSE(Form->gfImageArrayValid);
}

TEST_F(DisplayGuiTest, SpinnersKeepSteppingAtTheirOwnLimits) {
  Open("flat.wav", FlatStereo(100000, 100, -100));
  Form->CursorUpDown1->SetPosition(32600);
  Form->CursorUpDown1->ClickButton(btNext);  // 32,601: back to 2
  EXPECT_EQ(Form->CursorUpDown1->Position(), 2);
  Form->CursorUpDown1->ClickButton(btPrev);  // 1: back to 32,600
  EXPECT_EQ(Form->CursorUpDown1->Position(), 32600);
  Form->CursorUpDown1->ClickButton(btNext);
  Form->CursorUpDown1->ClickButton(btNext);
  EXPECT_EQ(Form->CursorUpDown1->Position(), 3);
  EXPECT_EQ(Form->gfCursorPos, 3u);  // up, down, up, up: each click counted in its own direction
  EXPECT_FALSE(Form->gfClickSkip);
  Form->SizeUpDown1->SetPosition(1);
  Form->SizeUpDown1->ClickButton(btNext);
  Form->SizeUpDown1->ClickButton(btPrev);
  Form->SizeUpDown1->ClickButton(btPrev);  // 0: back to 32,600
  EXPECT_EQ(Form->SizeUpDown1->Position(), 32600);
  EXPECT_EQ(Form->gfSelectedLength, 0u);
}

TEST_F(DisplayGuiTest, ExtensibleFileShowsTheChosenChannels) {
  // Six 16-bit channels, channel c constant at (c + 1) x 4,000.
  kvtest::WavSpec s = kvtest::WavSpec::Extensible(6, 16, 0x3F);
  std::vector<std::int32_t> v;
  for (int i = 0; i < 5000; ++i)
    for (int c = 0; c < 6; ++c) v.push_back((c + 1) * 4000);
  s.SetSamples(v);
  Open("six.wav", s);
  EXPECT_EQ(Form->LeftStaticText1->Caption(), "Front Left = 4000");
  EXPECT_EQ(Form->RightStaticText1->Caption(), "Front Right = 8000");
  // The right button asks for the channels.
  Driver->expectModal<TChooseEWChanDlg>([](ModalHandle& h) {
    h.form<TChooseEWChanDlg>()->TopChRGrp->SetItemIndex(2);
    h.form<TChooseEWChanDlg>()->BotChRGrp->SetItemIndex(5);
    h.close(mrOk);
  });
  Form->EditPaintBox1MouseDown(Form->EditPaintBox1, mbRight, {ssRight}, 40, 10);
  Form->EditPaintBox1MouseUp(Form->EditPaintBox1, mbRight, {}, 40, 10);
  EXPECT_EQ(Form->gfTopChan, 2);
  EXPECT_EQ(Form->gfBotChan, 5);
  EXPECT_EQ(Form->gfSelecting, false);
  const int h = Form->EditPaintBox1->Height() / 2;
  const Integer d = ScaleDivisor(16, h);
  EXPECT_EQ(EditPixel(300, SampleY(16, 12000, d)), clRed);
  EXPECT_EQ(EditPixel(300, h + SampleY(16, 24000, d)), clRed);
  EXPECT_EQ(Form->LeftStaticText1->Caption(), "Front Center = 12000");
}

// Two pictures of the editor with a selection: a stereo 16-bit file and a 6-channel
// EXTENSIBLE file.
TEST_F(DisplayGuiTest, Screenshots) {
  kvtest::WavSpec st = kvtest::WavSpec::Pcm(2, 16);
  st.SetSamples(kvtest::MakeSine(441000, 2, 44100, 16, 3.0, 0.7));
  Open("stereo.wav", st);
  Form->ZoomEdit1->SetText("200");
  Form->ZoomEdit1Exit(Form->ZoomEdit1);
  EditDrag(120, 300);
  EXPECT_EQ(Form->gfSelectedLength, 181u * 200u);
  EXPECT_EQ(Form->ScrollBar1->Position(), 1);
  EXPECT_EQ(Form->ScrollBar1->Min(), 1);
  EXPECT_EQ(Form->ScrollBar1->Max(), 5) << Form->EditPaintBox1->Width();
  KvSaveShot(Form, "display_stereo16");
  Form->gfModified = false;
  Form->Close1Click(nullptr);

  kvtest::WavSpec ext = kvtest::WavSpec::Extensible(6, 16, 0x3F);
  ext.SetSamples(kvtest::MakeSine(96000, 6, 48000, 16, 2.0, 0.6));
  Open("six.wav", ext);
  Form->ZoomEdit1->SetText("40");
  Form->ZoomEdit1Exit(Form->ZoomEdit1);
  // The overview picks the edit frame; a drag there selects from a column's own frame, so
  // the cursor column and the value labels show.
  Form->FullWavePaintBox1MouseDown(Form->FullWavePaintBox1, mbLeft, {ssLeft}, 150, 5);
  Form->FullWavePaintBox1MouseUp(Form->FullWavePaintBox1, mbLeft, {}, 150, 5);
  EditDrag(120, 330);
  KvSaveShot(Form, "display_ext6");
  EXPECT_TRUE(Form->gfSmplSelected);
  EXPECT_EQ(Form->gfSelectedLength, (330u - 120u + 1u) * 40u);
}

}  // namespace
