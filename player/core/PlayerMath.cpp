/*
 * Pure helpers for the player's numbers and texts, with no shared state. The seek helpers share
 * units: SeekArgument counts 4 bytes per frame, SeekOffsetForDevice halves that for mono, and
 * PlayedFrames divides by 4 or 2 to get frames back.
 */
#include "PlayerMath.h"

#include <cmath>
#include <cstdio>

#include "Id3v1.h"

std::array<float, 36> MakeDbVal() {
  std::array<float, 36> t{};
  for (int i = 0; i < 36; ++i) {
    // Cut in long double, with a guard for the exact powers (0 and 20 dB).
    const long double v = std::pow(10.0L, static_cast<long double>(i - 15) / 20.0L);
    // For i = 0, 10^-0.75 is 0.17782..., stored as 0.177. The 1e-9 lets a pow result just under
    // 1000 or 10000 still floor to that value.
    const long double thousandths = std::floor(v * 1000.0L + 1e-9L);
    t[static_cast<std::size_t>(i)] = static_cast<float>(thousandths / 1000.0L);
  }
  return t;
}

std::int32_t SliderRatio(std::int32_t TotalFrames, std::int32_t Steps) {
  const std::int32_t r = Steps > 0 ? TotalFrames / Steps : 0;
  // 300 frames over 400 steps gives 0, which is raised to 1; 100000 frames gives 250.
  return r < 1 ? 1 : r;
}

std::int32_t PlayBufferSize(std::uint32_t AvgBytesPerSec) { return AvgBytesPerSec <= 44100 ? 9216 : 18432; }

std::uint32_t PlayedFrames(std::uint32_t DeviceBytes, std::uint32_t SeekOffset, std::int32_t Channels) {
  const std::uint32_t block = Channels > 1 ? 4 : 2;
  return (DeviceBytes + SeekOffset) / block;
}

std::string ElapsedText(std::uint32_t Frames, std::int32_t SampleRate) {
  // At 44100 Hz a tenth is 4410 frames, so 441000 frames show 00:10.0; rates under 10 count one
  // frame as a tenth.
  const std::uint32_t perTenth = SampleRate >= 10 ? static_cast<std::uint32_t>(SampleRate / 10) : 1;
  const std::uint32_t tenths = Frames / perTenth;
  // The seconds are held in 16 bits, as the display always did.
  const auto seconds = static_cast<std::int16_t>(tenths / 10);
  const int minutes = seconds / 60;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2d:%.2d.%d", minutes, seconds % 60, static_cast<int>(tenths % 10));
  return buf;
}

std::string DurationText(float DurationSecs) {
  // 65.0 s becomes 650 tenths and shows 1:5.0.
  const auto t = static_cast<std::int64_t>(std::trunc(static_cast<double>(DurationSecs) * 10.0));
  char buf[48];
  std::snprintf(buf, sizeof buf, "%lld:%lld.%lld", static_cast<long long>(t / 600),
                static_cast<long long>((t / 10) % 60), static_cast<long long>(t % 10));
  return buf;
}

std::string StreamText(std::int32_t SampleRate, std::uint8_t ChannelMode, std::int32_t BitRate) {
  // Mode 2, or any value other than 0, 1 and 3, keeps Unknown.
  const char* mode = "Unknown ";
  if (ChannelMode == 0) mode = "Stereo ";
  if (ChannelMode == 1) mode = "Joint Stereo ";
  if (ChannelMode == 3) mode = "Mono ";
  return std::to_string(SampleRate) + " Hz. " + mode + std::to_string(BitRate) + " kbs.";
}

std::int32_t SeekPosition(std::int32_t Pos, std::int32_t Maximum) {
  return Pos >= Maximum ? Maximum - 2 : Pos;
}

std::uint32_t SeekArgument(std::int32_t Pos, std::int32_t Ratio) {
  // Position 200 at 250 frames a step is 50000 frames, or 200000 bytes.
  return static_cast<std::uint32_t>(Pos) * static_cast<std::uint32_t>(Ratio) * 4u;
}

std::uint32_t SeekOffsetForDevice(std::uint32_t DecoderOffset, std::int32_t Channels) {
  return Channels == 1 ? DecoderOffset / 2 : DecoderOffset;
}

std::string EqValueText(int Position) {
  char buf[16];
  // Position 12 shows "-12", and -5 shows "  5".
  std::snprintf(buf, sizeof buf, "%3d", -Position);
  return buf;
}

std::string PlaylistField(const std::string& Text) {
  std::string up = Text;
  for (char& c : up)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // Cut to 30 characters, not bytes, so a UTF-8 sequence is never split.
  std::size_t i = 0;
  int chars = 0;
  while (i < up.size() && chars < 30) {
    std::uint32_t cp = 0;
    // A byte that is not valid UTF-8 counts as one character and is kept.
    if (!NextUtf8(up, i, cp)) ++i;
    ++chars;
  }
  up.resize(i);
  // Spaces are trimmed after the cut, so leading spaces use up part of the 30; an all-space field
  // becomes empty.
  const std::size_t first = up.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : up.substr(first);
}

int PlaylistCompare(const std::string& A, const std::string& B) {
  const std::size_t n = A.size() < B.size() ? A.size() : B.size();
  for (std::size_t k = 0; k < n; ++k) {
    // Comparing unsigned bytes puts UTF-8 text in code-point order; "ab" and "AB" compare equal,
    // and a prefix sorts first.
    auto a = static_cast<unsigned char>(A[k]);
    auto b = static_cast<unsigned char>(B[k]);
    if (a >= 'a' && a <= 'z') a = static_cast<unsigned char>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 32);
    if (a != b) return a < b ? -1 : 1;
  }
  return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

int PlaylistKeyIndex(const std::string& Key) {
  const std::size_t plus = Key.rfind('+');
  if (plus == std::string::npos || plus + 1 >= Key.size()) return -1;
  int v = 0;
  for (std::size_t k = plus + 1; k < Key.size(); ++k) {
    // Checking v before the multiply keeps v * 10 + 9 within int. "a+12" gives 12, while "a+" and
    // "a+1x" give -1.
    if (Key[k] < '0' || Key[k] > '9' || v > 100000000) return -1;
    v = v * 10 + (Key[k] - '0');
  }
  return v;
}
