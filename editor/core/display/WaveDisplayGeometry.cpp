// Vertical scale, edit-frame layout, trace reading, scroll range and the overview image.
#include <algorithm>
#include <climits>

#include "SampleCodec.h"
#include "WaveDisplayModel.h"

// Copies from the parsed header only the fields the display uses.
TDisplayFile TDisplayFile::From(const TWavFileHdr& Hdr) {
  TDisplayFile f;
  f.HdrSize = Hdr.HdrSize;
  f.BlockAlign = Hdr.BlockAlign;
  f.NumChannels = Hdr.NumChannels;
  f.DataSize = Hdr.DataSize;
  f.ReadType = Hdr.ReadType;
  return f;
}

// M8 and S8 are 8-bit, MC24 24-bit, and every other read type is treated as 16-bit.
int TDisplayFile::SampleBits() const {
  switch (ReadType) {
    case M8:
    case S8:
      return 8;
    case MC24:
      return 24;
    default:
      return 16;
  }
}

namespace {

// The number of distinct values at the given depth.
Integer DispFullScale(int Bits) {
  if (Bits == 8) return 256;
  if (Bits == 24) return 16777216;
  return 65536;
}

// The largest sample value: 255 for unsigned 8-bit, the signed maximum for 16 and 24 bits.
Integer DispTopValue(int Bits) {
  if (Bits == 8) return 255;
  if (Bits == 24) return 8388607;
  return 32767;
}

// Saturates a 64-bit value to the Integer range.
Integer DispClampInt(std::int64_t v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<Integer>(v);
}

}  // namespace

// Divisor making the full scale fit Height rows: 16-bit at 100 rows gives 65536 / 100 + 1 = 656,
// and 65536 / 656 = 99 rows. A height at or above the full scale gives 1.
Integer ScaleDivisor(int Bits, int Height) {
  const Integer f = DispFullScale(Bits);
  // A box of no height still needs a divisor; it draws nothing visible either way.
  const Integer h = Height < 1 ? 1 : Height;
  return h < f ? f / h + 1 : 1;
}

Integer ZeroLineY(int Bits, Integer D) {
  // Unsigned 8-bit silence sits near 127; for signed depths the zero line is the top value
  // divided, matching SampleY of 0.
  const Integer zero = Bits == 8 ? 127 : DispTopValue(Bits);
  return zero / D;
}

// Y grows downward: the top value maps to row 0.
Integer SampleY(int Bits, Integer Sample, Integer D) { return (DispTopValue(Bits) - Sample) / D; }

// Unsigned 8-bit samples are shown centred on zero.
Integer DisplayValue(int Bits, Integer Sample) { return Bits == 8 ? Sample - 128 : Sample; }

Integer FrameSample(const Byte* Frame, Word BlockAlign, int Bits, int Chan) {
  const int bytes = Bits / 8;
  // A channel outside the frame reads as silence: with 16-bit stereo, BlockAlign 4, channel 1 is
  // bytes 2..3 and channel 2 would need 6 bytes, so it gives 0.
  if (Chan < 0 || (Chan + 1) * bytes > BlockAlign) return Bits == 8 ? 128 : 0;
  const Byte* p = Frame + Chan * bytes;
  if (Bits == 8) return p[0];
  return Bits == 16 ? wave::LoadS16(p) : wave::LoadS24(p);
}

// Example: BlockAlign 4, zoom 10 gives ZoomAlign 40; 400000 data bytes give 10000 columns; at
// width 800 that is 13 frames, and frame 13 draws the 400 columns left after 9600, starting at
// HdrSize + 9600 * 40.
TEditFrameLayout LayoutEditFrame(const TDisplayFile& File, Integer Zoom, int Width, int Height,
                                 int Position) {
  TEditFrameLayout L;
  const int bits = File.SampleBits();
  L.Width = Width < 0 ? 0 : Width;
  L.Position = Position < 1 ? 1 : Position;
  L.Half = Height / 2;
  L.Divisor = ScaleDivisor(bits, L.Half);
  L.ZeroY = ZeroLineY(bits, L.Divisor);
  const std::uint64_t align =
      std::uint64_t{File.BlockAlign} * static_cast<std::uint64_t>(Zoom < 1 ? 1 : Zoom);
  L.ZoomAlign = static_cast<Cardinal>(std::min<std::uint64_t>(align, UINT32_MAX));
  // With no alignment or no width the column and frame fields keep their defaults.
  if (L.ZoomAlign == 0 || L.Width == 0) return L;
  const std::uint64_t w = static_cast<std::uint64_t>(L.Width);
  L.Columns = File.DataSize / L.ZoomAlign;
  L.FrameCount = std::max<std::uint64_t>(1, (L.Columns + w - 1) / w);
  // Only columns whose frames lie in the data are drawn: the short last frame shows its
  // C mod W columns, and a zoom larger than the file shows none.
  const std::uint64_t before = w * static_cast<std::uint64_t>(L.Position - 1);
  const std::uint64_t left = L.Columns > before ? L.Columns - before : 0;
  L.Drawn = static_cast<int>(std::min<std::uint64_t>(left, w));
  L.ShortLast = L.Drawn < L.Width;
  L.StartOffset = std::uint64_t{File.HdrSize} + before * L.ZoomAlign;
  return L;
}

void ReadTrace(const Byte* Stream, std::uint64_t StreamSize, const TDisplayFile& File,
               const TEditFrameLayout& L, int Chan, TTrace& Out) {
  Out.Y.clear();
  Out.Sample.clear();
  const int bits = File.SampleBits();
  const std::uint64_t end = std::min(StreamSize, File.DataEnd());
  Out.Y.reserve(static_cast<std::size_t>(L.Drawn));
  Out.Sample.reserve(static_cast<std::size_t>(L.Drawn));
  // Stops at the first column whose frame would run past the stream or the data, so a trace may
  // hold fewer than Drawn points; Y and Sample always have the same length.
  for (int x = 0; x < L.Drawn; ++x) {
    const std::uint64_t off = L.ColumnOffset(x);
    if (off + File.BlockAlign > end) break;
    const Integer s = FrameSample(Stream + off, File.BlockAlign, bits, Chan);
    Out.Sample.push_back(s);
    Out.Y.push_back(SampleY(bits, s, L.Divisor));
  }
}

Integer ScrollbarMaxFor(const TDisplayFile& File, Integer Zoom, int Width) {
  if (File.BlockAlign == 0 || Width < 1) return 1;
  const std::uint64_t align =
      std::uint64_t{File.BlockAlign} * static_cast<std::uint64_t>(Zoom < 1 ? 1 : Zoom);
  const std::uint64_t columns = File.DataSize / align;
  const std::uint64_t w = static_cast<std::uint64_t>(Width);
  const std::uint64_t frames = (columns + w - 1) / w;
  // The same ceiling as FrameCount, at least 1, clamped to the int range.
  return frames < 1 ? 1 : DispClampInt(static_cast<std::int64_t>(frames));
}

Cardinal OverviewFramesPerColumn(const TDisplayFile& File, int BoxWidth) {
  if (BoxWidth < 1) return 0;
  // Frames per overview column by truncating division; 0 for a box with no width.
  return File.Frames() / static_cast<Cardinal>(BoxWidth);
}

namespace {

// The overview's y of one frame: the first channel, or the mean of the first two.
Integer OverviewValue(const Byte* Frame, const TDisplayFile& File, Integer D) {
  // 8-bit channels are mapped to rows and then averaged; deeper samples are averaged first and
  // then mapped.
  const int bits = File.SampleBits();
  if (bits == 8) {
    const Integer a = (255 - FrameSample(Frame, File.BlockAlign, 8, 0)) / D;
    if (File.NumChannels < 2) return a;
    const Integer b = (255 - FrameSample(Frame, File.BlockAlign, 8, 1)) / D;
    return (a + b) / 2;
  }
  Integer m = FrameSample(Frame, File.BlockAlign, bits, 0);
  if (File.NumChannels >= 2) m = (m + FrameSample(Frame, File.BlockAlign, bits, 1)) / 2;
  return SampleY(bits, m, D);
}

}  // namespace

bool ComputeWaveImage(const Byte* Stream, std::uint64_t StreamSize, const TDisplayFile& File, int BoxWidth,
                      int BoxHeight, std::array<Integer, kImageArrayLen>& Image) {
  Image.fill(0);
  const std::uint64_t g = OverviewFramesPerColumn(File, BoxWidth);
  // Fails with fewer than two frames per column, when the image stays all zero.
  if (g < 2 || File.BlockAlign == 0) return false;
  const Integer d = ScaleDivisor(File.SampleBits(), BoxHeight);
  const std::uint64_t align = File.BlockAlign;
  const std::uint64_t end = std::min(StreamSize, File.DataEnd());
  std::uint64_t pos = File.HdrSize;
  if (pos + align > end) return false;
  // Entry 0 is the first frame of the data.
  Image[0] = OverviewValue(Stream + pos, File, d);
  pos += align;
  int idx = 0;
  const std::uint64_t step = g * align;
  // Each further entry reads the last frame of the next group of g frames: with g 3, BlockAlign 4
  // and HdrSize 44, entry 1 reads the frame at 56 and pos moves on to 60. More than step bytes
  // must remain; past kImageLastEntry later groups overwrite the last entry.
  while (end > pos && end - pos >= step + 1) {
    pos += step - align;
    if (idx < kImageLastEntry) ++idx;
    Image[static_cast<std::size_t>(idx)] = OverviewValue(Stream + pos, File, d);
    pos += align;
  }
  return true;
}
