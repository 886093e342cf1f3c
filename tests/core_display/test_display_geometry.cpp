// Vertical scale, zero lines, the edit view's column and frame mapping, the scroll range,
// "Cursor Frame" and "Whole File".
#include <gtest/gtest.h>

#include "DisplayFixtures.h"

namespace {

struct ScaleRow {
  int bits;
  int height;
  Integer divisor;
  Integer zeroY;
  Integer sample;  // 8 bits: the stored byte
  Integer sampleY;
};

TEST(DisplayScale, DivisorZeroLineAndSampleRows) {
  const ScaleRow rows[] = {
      // 151-pixel edit view, half height 75: zero lines at 37 (and 75 + 37 = 112).
      {16, 75, 874, 37, 32767, 0},
      {16, 75, 874, 37, -32768, 74},
      {16, 75, 874, 37, 0, 37},
      // 8 bits: silence (128) lies on the zero line.
      {8, 75, 4, 31, 128, 31},
      {8, 75, 4, 31, 255, 0},
      {8, 75, 4, 31, 0, 63},
      // Heights at and above the full scale draw one value per pixel.
      {8, 256, 1, 127, 0, 255},
      {8, 255, 2, 63, 0, 127},
      {8, 300, 1, 127, 128, 127},
      {24, 100, 167773, 49, -8388608, 99},
      {24, 100, 167773, 49, 8388607, 0},
      {24, 100, 167773, 49, -1, 49},
      {24, 100, 167773, 49, -100, 50},
  };
  for (const ScaleRow& r : rows) {
    SCOPED_TRACE(testing::Message() << r.bits << " bits, height " << r.height << ", sample " << r.sample);
    const Integer d = ScaleDivisor(r.bits, r.height);
    EXPECT_EQ(d, r.divisor);
    EXPECT_EQ(ZeroLineY(r.bits, d), r.zeroY);
    EXPECT_EQ(SampleY(r.bits, r.sample, d), r.sampleY);
  }
}

TEST(DisplayScale, SamplesOfEachWidthAndTheLabelValue) {
  const Byte f8[] = {0x80, 0x00};
  EXPECT_EQ(FrameSample(f8, 2, 8, 0), 128);
  EXPECT_EQ(DisplayValue(8, FrameSample(f8, 2, 8, 0)), 0);
  EXPECT_EQ(DisplayValue(8, FrameSample(f8, 2, 8, 1)), -128);
  const Byte f16[] = {0x00, 0x80, 0xFF, 0x7F};
  EXPECT_EQ(FrameSample(f16, 4, 16, 0), -32768);
  EXPECT_EQ(FrameSample(f16, 4, 16, 1), 32767);
  // 24 bits: three bytes, least significant first, sign-extended from bit 23.
  const Byte f24[] = {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0xFE, 0xFF, 0xFF};
  EXPECT_EQ(FrameSample(f24, 9, 24, 0), -8388608);
  EXPECT_EQ(FrameSample(f24, 9, 24, 1), 8388607);
  EXPECT_EQ(FrameSample(f24, 9, 24, 2), -2);
  // A channel outside the frame reads as silence, never beyond the frame.
  EXPECT_EQ(FrameSample(f24, 9, 24, 3), 0);
  EXPECT_EQ(FrameSample(f8, 2, 8, -1), 128);
}

struct LayoutRow {
  std::uint32_t frames;
  Integer zoom;
  int width;
  int position;
  std::uint64_t columns;
  std::uint64_t frameCount;
  int drawn;
  bool shortLast;
  Integer scrollMax;
};

TEST(DisplayEditFrame, ColumnAndFrameMapping) {
  const LayoutRow rows[] = {
      // 1,000 frames in 534 columns: one full frame and a short last frame of 466.
      {1000, 1, 534, 1, 1000, 2, 534, false, 2},
      {1000, 1, 534, 2, 1000, 2, 466, true, 2},
      // Exactly one column left for the last frame.
      {535, 1, 534, 2, 535, 2, 1, true, 2},
      // Whole frames only: the last frame is full.
      {1068, 1, 534, 2, 1068, 2, 534, false, 2},
      // Zoom 3: 333 whole columns; the partial column of the last frame is not shown.
      {1000, 3, 534, 1, 333, 1, 333, true, 1},
      // A zoom larger than the file: no whole column, nothing drawn, one frame all the same.
      {100, 200, 534, 1, 0, 1, 0, true, 1},
      // A position past the last frame (a file that shrank) draws nothing.
      {1000, 1, 534, 3, 1000, 2, 0, true, 2},
  };
  for (const LayoutRow& r : rows) {
    SCOPED_TRACE(testing::Message() << r.frames << " frames, zoom " << r.zoom << ", position " << r.position);
    const dispfix::File f = dispfix::Stereo16(r.frames);
    const TEditFrameLayout l = LayoutEditFrame(f.file, r.zoom, r.width, 151, r.position);
    EXPECT_EQ(l.ZoomAlign, 4u * static_cast<Cardinal>(r.zoom));
    EXPECT_EQ(l.Columns, r.columns);
    EXPECT_EQ(l.FrameCount, r.frameCount);
    EXPECT_EQ(l.Drawn, r.drawn);
    EXPECT_EQ(l.ShortLast, r.shortLast);
    EXPECT_EQ(l.StartOffset, 44u + std::uint64_t(r.width) * (r.position - 1) * l.ZoomAlign);
    EXPECT_EQ(ScrollbarMaxFor(f.file, r.zoom, r.width), r.scrollMax);
  }
}

TEST(DisplayEditFrame, TracesReadOneFramePerColumnOfTheChosenChannel) {
  const dispfix::File f = dispfix::Stereo16(3000);
  // Zoom 3, second edit frame of 534 columns: column x shows frame 534 x 3 + 3x (0-based).
  const TEditFrameLayout l = LayoutEditFrame(f.file, 3, 534, 151, 2);
  ASSERT_EQ(l.Drawn, 3000 / 3 - 534);
  EXPECT_EQ(l.Half, 75);
  EXPECT_EQ(l.ZeroY, 37);
  TTrace top, bottom;
  ReadTrace(f.bytes.data(), f.bytes.size(), f.file, l, 0, top);
  ReadTrace(f.bytes.data(), f.bytes.size(), f.file, l, 1, bottom);
  ASSERT_EQ(top.Y.size(), 466u);
  ASSERT_EQ(bottom.Y.size(), 466u);
  EXPECT_EQ(top.Sample[0], 1602 * 10);
  EXPECT_EQ(top.Sample[5], (1602 + 15) * 10);
  EXPECT_EQ(bottom.Sample[5], -(1602 + 15) * 10);
  EXPECT_EQ(top.Y[5], (32767 - 16170) / 874);     // 18
  EXPECT_EQ(bottom.Y[5], (32767 + 16170) / 874);  // 55, drawn at 75 + 55
  EXPECT_EQ(top.Sample[465], (1602 + 3 * 465) * 10);
}

TEST(DisplayEditFrame, AZoomLargerThanTheFileReadsNothing) {
  const dispfix::File f = dispfix::Stereo16(100);
  const TEditFrameLayout l = LayoutEditFrame(f.file, 5000, 534, 151, 1);
  TTrace t;
  ReadTrace(f.bytes.data(), f.bytes.size(), f.file, l, 0, t);
  EXPECT_TRUE(t.Y.empty());
}

TEST(DisplayEditFrame, ExtensibleTracesShowTheChosenChannels) {
  // Six 24-bit channels: channel c of frame i holds (c + 1) x 1000 + i.
  std::vector<std::int32_t> s;
  for (int i = 0; i < 40; ++i)
    for (int c = 0; c < 6; ++c) s.push_back((c + 1) * 1000 + i);
  const dispfix::File f = dispfix::Make(kvtest::WavSpec::Extensible(6, 24, 0x3F), s);
  ASSERT_EQ(f.file.ReadType, MC24);
  const TEditFrameLayout l = LayoutEditFrame(f.file, 2, 10, 100, 1);
  TTrace t;
  ReadTrace(f.bytes.data(), f.bytes.size(), f.file, l, 4, t);
  ASSERT_EQ(t.Sample.size(), 10u);
  EXPECT_EQ(t.Sample[0], 5000);
  EXPECT_EQ(t.Sample[3], 5006);
}

TEST(DisplayEditFrame, EightBitSilenceLiesOnTheZeroLine) {
  const dispfix::File f = dispfix::Make(kvtest::WavSpec::Pcm(1, 8), std::vector<std::int32_t>(600, 0));
  const TEditFrameLayout l = LayoutEditFrame(f.file, 1, 534, 151, 1);
  TTrace t;
  ReadTrace(f.bytes.data(), f.bytes.size(), f.file, l, 0, t);
  ASSERT_EQ(t.Y.size(), 534u);
  for (std::size_t x = 0; x < t.Y.size(); ++x) {
    ASSERT_EQ(t.Y[x], l.ZeroY) << x;
    ASSERT_EQ(DisplayValue(8, t.Sample[x]), 0) << x;
  }
}

TEST(DisplayMarks, CursorColumnAndSelectedColumns) {
  const dispfix::File f = dispfix::Stereo16(1000);
  dispfix::Model m(f.file);
  m.SetCursor(11);
  m.gfSelectedLength = 3;
  m.gfSmplSelected = true;
  const auto at = [&](Cardinal frame) { return m.MarkAt(f.file.OffsetOf(frame)); };
  EXPECT_EQ(at(10), TColumnMark::None);
  EXPECT_EQ(at(11), TColumnMark::Cursor);
  EXPECT_EQ(at(12), TColumnMark::Selected);
  EXPECT_EQ(at(13), TColumnMark::Selected);
  EXPECT_EQ(at(14), TColumnMark::None);
  m.gfSmplSelected = false;
  EXPECT_EQ(at(12), TColumnMark::None);
  EXPECT_EQ(at(11), TColumnMark::Cursor);
}

TEST(DisplayNavigation, CursorFrameWholeFileAndNewZoom) {
  const dispfix::File f = dispfix::Stereo16(100000);
  dispfix::Model m(f.file);
  struct Row {
    Integer zoom;
    Cardinal cursor;
    Integer frame;
  };
  for (const Row& r : {Row{1, 1, 1}, Row{1, 534, 1}, Row{1, 535, 2}, Row{3, 1602, 1}, Row{3, 1603, 2}}) {
    m.gfZoom = r.zoom;
    m.SetCursor(r.cursor);
    EXPECT_EQ(m.CursorFrameNumber(534), r.frame) << r.zoom << " " << r.cursor;
  }
  // Whole file counts the header with the data: (44 + 400,000) div 4 div 534.
  EXPECT_EQ(m.WholeFileZoom(f.bytes.size(), 534), 187);
  EXPECT_EQ(m.WholeFileZoom(44 + 400, 534), 1);
  EXPECT_EQ(TWaveDisplayModel::ScrollPosForZoom(10, 3), 3);
  EXPECT_EQ(TWaveDisplayModel::ScrollPosForZoom(5, 7), 1);
  EXPECT_EQ(TWaveDisplayModel::ScrollPosForZoom(1, 1), 1);
}

TEST(DisplayNavigation, GfFromFollowsTheCursor) {
  const dispfix::File f = dispfix::Stereo16(1000);
  dispfix::Model m(f.file);
  EXPECT_EQ(m.gfFrom, 44u);
  m.SetCursor(251);
  EXPECT_EQ(m.gfFrom, 44u + 250 * 4);
}

}  // namespace
