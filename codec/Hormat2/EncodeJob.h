// One encoding run: a wave file of any layout the editor holds into an MP3 file through
// libmp3lame, with progress and cancel for the window that drives it. Widget-free plain C++.
#pragma once

#include <atomic>
#include <string>

namespace hormat2 {

enum class ChannelChoice { JointStereo = 0, Stereo = 1, Mono = 2 };

struct EncodeSettings {
  bool Vbr = false;
  int BitRate = 128;  // kbit/s, constant bit rate
  int Quality = 3;    // 0 best .. 9 fastest; the variable bit rate's level when Vbr
  ChannelChoice Channels = ChannelChoice::JointStereo;
};

enum class EncodeOutcome { Done, Cancelled, Failed };

struct EncodeControl {
  std::atomic<bool> Cancel{false};
  std::atomic<int> Permille{0};
};

// Encodes src into dst. dst is written beside itself first and replaces the named file only when
// complete; src and dst must differ. On failure, why says what went wrong.
EncodeOutcome EncodeWavToMp3(const std::string& src, const std::string& dst, const EncodeSettings& settings,
                             EncodeControl& control, std::string& why);

}  // namespace hormat2
