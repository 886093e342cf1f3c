// The null backend's files: the capture WAV it writes and the input WAV it records from.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "AudioDevice.h"

namespace kvaudio {

// Writes frames as they come; the header's sizes are kept current after every write, so the
// file is complete whenever it is read. The canonical 44-byte PCM header for 8/16-bit mono
// or stereo, else the 80-byte EXTENSIBLE one (PCM sub-format, the stream's channel mask).
class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  bool Open(const std::string& path, const StreamFormat& format);
  void Write(const std::uint8_t* data, std::size_t bytes);
  void Close();
  bool IsOpen() const { return FFile != nullptr; }

 private:
  void PatchSizes();
  std::FILE* FFile = nullptr;
  std::uint32_t FHeaderSize = 0;
  std::uint64_t FDataBytes = 0;
};

// Reads a PCM or EXTENSIBLE PCM wave file whole: its format and its data chunk (cut to whole
// frames and to what the file holds). False for anything else.
bool ReadWavFile(const std::string& path, StreamFormat& format, std::vector<std::uint8_t>& data);

}  // namespace kvaudio
