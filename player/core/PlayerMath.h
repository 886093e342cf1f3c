// The player's small arithmetic: the gain table, the slider's steps, buffer sizes, the seek
// argument and the texts of times, durations and stream data.
#pragma once
#include <array>
#include <cstdint>
#include <string>

// dbVal: entry i is 10^((i - 15) / 20) cut (not rounded) after the third decimal.
std::array<float, 36> MakeDbVal();

// Sample frames per slider step over a range of Steps (400): at least 1, so that very short
// files (or a length of 0) still map onto the slider.
std::int32_t SliderRatio(std::int32_t TotalFrames, std::int32_t Steps);

// Bytes per wave-output buffer: 9,216 up to 44,100 bytes a second, 18,432 above.
std::int32_t PlayBufferSize(std::uint32_t AvgBytesPerSec);
inline constexpr std::int32_t kMp3FrameBytes = 4608;

// The elapsed-time text "mm:ss.t" for Frames at SampleRate, as the timer shows it.
std::string ElapsedText(std::uint32_t Frames, std::int32_t SampleRate);
// Frames played: (device bytes + seek offset) div the block size (4 for stereo, 2 for mono).
std::uint32_t PlayedFrames(std::uint32_t DeviceBytes, std::uint32_t SeekOffset, std::int32_t Channels);

// The duration text "m:s.t" without leading zeros (187.46 s shows 3:7.4).
std::string DurationText(float DurationSecs);
// "44100 Hz. Joint Stereo 128 kbs."
std::string StreamText(std::int32_t SampleRate, std::uint8_t ChannelMode, std::int32_t BitRate);

// The slider position a release seeks to (398 for one at or above the maximum) and the byte
// offset (16-bit stereo terms, 32-bit product) handed to the decoder.
std::int32_t SeekPosition(std::int32_t Pos, std::int32_t Maximum);
std::uint32_t SeekArgument(std::int32_t Pos, std::int32_t Ratio);
// The decoder's resumed offset in the device's terms (halved for mono).
std::uint32_t SeekOffsetForDevice(std::uint32_t DecoderOffset, std::int32_t Channels);

// The equalizer edit's text: minus the position, right-aligned in three characters.
std::string EqValueText(int Position);

// A playlist field: ASCII letters upper-cased, cut to 30 characters, leading spaces removed.
std::string PlaylistField(const std::string& Text);
// Order of the playlist's sort keys: whole strings, ASCII case ignored, by code point.
int PlaylistCompare(const std::string& A, const std::string& B);
// The record index after a key's last "+" (-1 when there is none).
int PlaylistKeyIndex(const std::string& Key);
