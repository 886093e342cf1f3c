// The codec libraries as the programs reach them: loaded with dlopen from the build tree's
// Veltrix/Kelvara2 folder, entry points looked up by name; plus the round trips tests need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CodecContract.h"

namespace codectest {

struct DecoderLib {
  void* handle = nullptr;
  TefGetDecVer GetDecVer = nullptr;
  TefInitDecoder InitDecoder = nullptr;
  TefDispose_pDecGfp Dispose = nullptr;
  TefInitDecoder2 InitDecoder2 = nullptr;
  TefInitOutFile2 InitOutFile2 = nullptr;
  TefDecoder Decoder = nullptr;
  TefDecodePlayChunk PlayChunk = nullptr;
  TefRewindPlay RewindPlay = nullptr;
  TefDecodeSeek Seek = nullptr;
};

struct EncoderLib {
  void* handle = nullptr;
  TefGetEncVer GetEncVer = nullptr;
  TefDoEnc DoEnc = nullptr;
};

std::string LibraryPath(const std::string& file);  // $KV_BINARY_DIR/Veltrix/Kelvara2/<file>
const DecoderLib& Decoder();                       // loaded once; the test fails when absent
const EncoderLib& Encoder();

TCodecName Name(const std::string& s);

// Runs efDoEnc with the test answers in HORMAT2_TEST_ANSWERS (unset afterwards).
std::int32_t RunEncoder(std::int32_t mode, const std::string& src, const std::string& dst,
                        const std::string& answers);
// Mode 2 encode with the given settings lines ("bitrate=128\nvbr=0").
std::int32_t EncodeWav(const std::string& wav, const std::string& mp3, const std::string& settings = "");

struct DecodedWav {
  int rc = -100;  // efDecoder's result (or the step that failed: -101 init, -102 open, -103 out)
  int channels = 0;
  int rate = 0;
  std::vector<std::int16_t> samples;  // interleaved
};
// The editor's sequence: efInitDecoder, efInitDecoder2, efInitOutFile2, efDecoder, dispose; then
// reads the WAV back with the tests' own reader.
DecodedWav DecodeMp3(const std::string& mp3, const std::string& wav);

// Pearson correlation of two equally long sample runs.
double Correlation(const std::vector<double>& a, const std::vector<double>& b);
// Channel c of interleaved samples, as doubles.
std::vector<double> Channel(const std::vector<std::int16_t>& s, int channels, int c);
std::vector<double> Channel(const std::vector<std::int32_t>& s, int channels, int c);
double Rms(const std::vector<double>& v, std::size_t from = 0, std::size_t to = SIZE_MAX);

// Runs a program without a shell; its exit status.
int RunProgram(const std::vector<std::string>& argv);

}  // namespace codectest
