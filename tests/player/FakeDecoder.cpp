// Decoder stand-ins for the player's start-up: the right identity with no other entry point
// (PLAYER_FAKE_ONLY_IDENTITY), or every entry point with an initialisation that fails
// (PLAYER_FAKE_INIT_FAILS), or a decoder that opens any file as one second of 44.1 kHz stereo
// and whose "decode to WAV" writes nothing and returns the number in the environment variable
// PLAYER_FAKE_DECODE_RESULT, and whose play gives three chunks of silence and then the number in
// PLAYER_FAKE_PLAY_RESULT (defined PLAYER_FAKE_DECODE_RESULT). Built as small shared libraries the tests
// install.
#include <cstdlib>
#include <cstring>

#include "CodecContract.h"

#define PLAYER_FAKE_API extern "C" __attribute__((visibility("default")))

PLAYER_FAKE_API std::int32_t efGetDecVer(std::uint32_t* a, std::uint32_t* b, std::uint32_t* c,
                                         std::uint32_t* d) {
  *a = kDecIdWords[0];
  *b = kDecIdWords[1];
  *c = kDecIdWords[2];
  *d = kDecIdWords[3];
  return kDecVersion;
}

#if defined(PLAYER_FAKE_INIT_FAILS)
PLAYER_FAKE_API std::int32_t efInitDecoder(TDecGfp** rec) {
  *rec = nullptr;
  return 1;
}
PLAYER_FAKE_API std::int32_t efDispose_pDecGfp() { return 0; }
PLAYER_FAKE_API std::int32_t efInitDecoder2(const TCodecName*, const TCodecName*) { return 1; }
PLAYER_FAKE_API std::int32_t efInitOutFile2(const TCodecName*) { return 0; }
PLAYER_FAKE_API std::int32_t efDecoder(std::int32_t) { return kDecodeNotReady; }
PLAYER_FAKE_API std::int32_t efDecodePlayChunk(void*, std::int32_t, std::uint8_t*, std::uint8_t*,
                                               const float*, std::uint8_t, std::uint8_t*, std::uint8_t*) {
  return 0;
}
PLAYER_FAKE_API std::int32_t efRewindPlay() { return 0; }
PLAYER_FAKE_API std::uint32_t efDecodeSeek(std::uint32_t, std::uint8_t*, std::uint8_t*) { return 0; }
#endif

#if defined(PLAYER_FAKE_DECODE_RESULT)
namespace {
TDecGfp Rec{};
int PlayCalls = 0;
}  // namespace
PLAYER_FAKE_API std::int32_t efInitDecoder(TDecGfp** rec) {
  *rec = &Rec;
  return 0;
}
PLAYER_FAKE_API std::int32_t efDispose_pDecGfp() { return 0; }
PLAYER_FAKE_API std::int32_t efInitDecoder2(const TCodecName*, const TCodecName*) {
  Rec.Channels = 2;
  Rec.SampleRate = 44100;
  Rec.BitRate = 128;
  Rec.ChannelMode = 1;
  Rec.DurationSecs = 1.0f;
  Rec.TotalFrames = 44100;
  return 0;
}
PLAYER_FAKE_API std::int32_t efInitOutFile2(const TCodecName*) { return 1; }
PLAYER_FAKE_API std::int32_t efDecoder(std::int32_t) {
  const char* r = std::getenv("PLAYER_FAKE_DECODE_RESULT");
  return r != nullptr ? static_cast<std::int32_t>(std::atoi(r)) : kDecodeOk;
}
PLAYER_FAKE_API std::int32_t efDecodePlayChunk(void* hdr, std::int32_t maxBytes, std::uint8_t*, std::uint8_t*,
                                               const float*, std::uint8_t, std::uint8_t*, std::uint8_t*) {
  const char* r = std::getenv("PLAYER_FAKE_PLAY_RESULT");
  if (r == nullptr) return 0;
  if (PlayCalls++ >= 3) return static_cast<std::int32_t>(std::atoi(r));
  TCodecWaveHdrHead head;
  std::memcpy(&head, hdr, sizeof head);
  std::memset(head.lpData, 0, static_cast<std::size_t>(maxBytes));
  return maxBytes;
}
PLAYER_FAKE_API std::int32_t efRewindPlay() {
  PlayCalls = 0;
  return 0;
}
PLAYER_FAKE_API std::uint32_t efDecodeSeek(std::uint32_t, std::uint8_t*, std::uint8_t*) { return 0; }
#endif
