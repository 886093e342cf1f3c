// What the codec benchmarks share: the libraries' entry points (loaded with dlopen), their folder,
// a music-like source, a program run, and the long files of LongFileBench.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CodecContract.h"

namespace codecbench {

struct Libs {
  TefInitDecoder InitDecoder = nullptr;
  TefDispose_pDecGfp Dispose = nullptr;
  TefInitDecoder2 InitDecoder2 = nullptr;
  TefInitOutFile2 InitOutFile2 = nullptr;
  TefDecoder Decoder = nullptr;
  TefDecodePlayChunk PlayChunk = nullptr;
  TefRewindPlay Rewind = nullptr;
  TefDecodeSeek Seek = nullptr;
  TefDoEnc DoEnc = nullptr;
};
extern Libs g_libs;
extern std::string g_dir;  // the benchmarks' own temporary folder

TCodecName Name(const std::string& s);
// Runs a program without a shell; its exit status.
int Run(std::vector<std::string> argv);
// A 16-bit stereo wave file of a few drifting tones over soft noise.
void WriteMusicWav(const std::string& path, std::uint32_t rate, std::uint32_t seconds);

// The hour-long files (a minute's encoding repeated; in a smoke run two seconds'); false when lame
// fails.
bool MakeLongFiles();
void RemoveLongFiles();

}  // namespace codecbench
