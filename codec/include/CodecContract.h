// The binary contract between the programs and the MP3 codec libraries Hordel2 and Hormat2:
// the entry points' types, the decoder's information record TDecGfp, the names handed over and
// the identity values each program checks once at start-up. Plain C++, no library needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// ---------------------------------------------------------------------------------------------
// Names: a length byte, the name's bytes (UTF-8), then a zero byte. The zero byte is part of the
// contract: a name longer than 255 bytes cannot be carried, so the builder marks it by a non-zero
// byte after the 255 it keeps, and the libraries refuse such a name instead of using a cut one.
// ---------------------------------------------------------------------------------------------
#pragma pack(push, 1)
struct TCodecName {
  std::uint8_t Len;
  char Chars[255];
  char Tail;  // zero unless the name was too long
};
#pragma pack(pop)
static_assert(sizeof(TCodecName) == 257);
static_assert(offsetof(TCodecName, Chars) == 1);
static_assert(offsetof(TCodecName, Tail) == 256);

inline constexpr std::size_t kCodecNameMax = 255;

// Fills n from a UTF-8 name; returns false (and marks n as too long) for a name over 255 bytes.
inline bool SetCodecName(TCodecName& n, std::string_view s) {
  std::memset(&n, 0, sizeof n);
  if (s.size() > kCodecNameMax) {
    n.Len = static_cast<std::uint8_t>(kCodecNameMax);
    std::memcpy(n.Chars, s.data(), kCodecNameMax);
    n.Tail = 1;
    return false;
  }
  n.Len = static_cast<std::uint8_t>(s.size());
  std::memcpy(n.Chars, s.data(), s.size());
  return true;
}

// The library side: the name as a string, or false when it is missing, was cut or holds a zero
// byte (no Linux path can).
inline bool GetCodecName(const TCodecName* n, std::string& out) {
  if (n == nullptr) return false;
  const char* raw = reinterpret_cast<const char*>(n);
  if (raw[1 + n->Len] != 0) return false;
  if (std::memchr(n->Chars, 0, n->Len) != nullptr) return false;
  out.assign(n->Chars, n->Len);
  return true;
}

// Short strings inside TDecGfp: a length byte and up to N bytes (no terminator).
template <std::size_t N>
struct TShortStr {
  std::uint8_t Len;
  char Chars[N];
};

// ---------------------------------------------------------------------------------------------
// TDecGfp: the decoder's information record. Both programs read it at these offsets, byte for
// byte (packed, little-endian); the gaps are reserved and stay zero. The handle slots hold file
// descriptors (0 when none). The player clears 1064..1111 itself when it closes a file.
// ---------------------------------------------------------------------------------------------
#pragma pack(push, 1)
struct TDecGfp {
  std::int32_t Reserved0;        //    0
  std::int32_t Channels;         //    4  1 or 2
  std::int32_t Reserved8;        //    8
  std::int32_t SampleRate;       //   12  Hz
  std::int32_t MpegVersion;      //   16  0 unknown, 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5
  std::uint8_t Reserved20[8];    //   20
  std::uint32_t TagId;           //   28  (b0 << 16) | (b1 << 8) | b2 of the ID3v1 block
  TShortStr<255> Title;          //   32
  TShortStr<255> Artist;         //  288
  TShortStr<255> Album;          //  544
  TShortStr<4> Year;             //  800
  TShortStr<255> Comment;        //  805
  std::uint8_t Track;            // 1061
  std::uint8_t Genre;            // 1062  255 none
  std::uint8_t Reserved1063[5];  // 1063
  std::uint32_t FileSize;        // 1068  bytes, capped at 0xFFFFFFFF
  double FileDate;               // 1072  days since 1899-12-30, local time
  std::uint16_t FileAttr;        // 1080  1 read-only, 2 hidden, 4 system, 0x20 archive
  std::uint8_t Reserved1082;     // 1082
  std::uint8_t Layer;            // 1083  0 unknown, 1..3
  std::int32_t BitRate;          // 1084  kbit/s (variable rate: the mean of the audio frames)
  std::uint8_t ChannelMode;      // 1088  0 stereo, 1 joint stereo, 2 dual channel, 3 mono
  std::uint8_t Reserved1089[3];  // 1089
  std::int32_t CrcProtected;     // 1092
  std::int32_t CopyrightBit;     // 1096
  std::int32_t OriginalBit;      // 1100
  std::int32_t Reserved1104;     // 1104
  float DurationSecs;            // 1108
  std::uint8_t Seeking;          // 1112  set by the player while its slider is dragged
  std::uint8_t Reserved1113[3];  // 1113
  std::int32_t TotalFrames;      // 1116  sample frames of the whole stream
  std::int32_t hInFile;          // 1120  descriptor of the open MP3 file
  std::int32_t hOutFile;         // 1124  descriptor of the WAV being written
  std::int32_t DecodeArgSet;     // 1128
  std::int32_t DecodeArg;        // 1132
};
#pragma pack(pop)

static_assert(offsetof(TDecGfp, Channels) == 4);
static_assert(offsetof(TDecGfp, SampleRate) == 12);
static_assert(offsetof(TDecGfp, MpegVersion) == 16);
static_assert(offsetof(TDecGfp, TagId) == 28);
static_assert(offsetof(TDecGfp, Title) == 32);
static_assert(offsetof(TDecGfp, Artist) == 288);
static_assert(offsetof(TDecGfp, Album) == 544);
static_assert(offsetof(TDecGfp, Year) == 800);
static_assert(offsetof(TDecGfp, Comment) == 805);
static_assert(offsetof(TDecGfp, Track) == 1061);
static_assert(offsetof(TDecGfp, Genre) == 1062);
static_assert(offsetof(TDecGfp, FileSize) == 1068);
static_assert(offsetof(TDecGfp, FileDate) == 1072);
static_assert(offsetof(TDecGfp, FileAttr) == 1080);
static_assert(offsetof(TDecGfp, Layer) == 1083);
static_assert(offsetof(TDecGfp, BitRate) == 1084);
static_assert(offsetof(TDecGfp, ChannelMode) == 1088);
static_assert(offsetof(TDecGfp, CrcProtected) == 1092);
static_assert(offsetof(TDecGfp, CopyrightBit) == 1096);
static_assert(offsetof(TDecGfp, OriginalBit) == 1100);
static_assert(offsetof(TDecGfp, DurationSecs) == 1108);
static_assert(offsetof(TDecGfp, Seeking) == 1112);
static_assert(offsetof(TDecGfp, TotalFrames) == 1116);
static_assert(offsetof(TDecGfp, hInFile) == 1120);
static_assert(offsetof(TDecGfp, hOutFile) == 1124);
static_assert(offsetof(TDecGfp, DecodeArgSet) == 1128);
static_assert(offsetof(TDecGfp, DecodeArg) == 1132);
static_assert(sizeof(TDecGfp) == 1136);

// The block the player clears when it closes a file.
inline constexpr std::size_t kDecGfpFileBlockStart = 1064;
inline constexpr std::size_t kDecGfpFileBlockEnd = 1112;  // exclusive

// The leading part of the wave-output header that efDecodePlayChunk fills: the buffer's address
// (pointer-sized) and its length in bytes. The library writes no more than that length.
#pragma pack(push, 1)
struct TCodecWaveHdrHead {
  char* lpData;
  std::uint32_t dwBufferLength;
};
#pragma pack(pop)
static_assert(offsetof(TCodecWaveHdrHead, lpData) == 0);
static_assert(offsetof(TCodecWaveHdrHead, dwBufferLength) == sizeof(void*));

// ---------------------------------------------------------------------------------------------
// Identity. The first and fourth words are the same for both libraries.
// ---------------------------------------------------------------------------------------------
inline constexpr std::uint32_t kDecIdWords[4] = {0x56656C74u, 0x48646C32u, 0x4D504433u, 0x20071109u};
inline constexpr std::uint32_t kEncIdWords[4] = {0x56656C74u, 0x486D7432u, 0x4D504533u, 0x20071109u};
inline constexpr std::int32_t kDecVersion = 210;     // what Hordel2 reports
inline constexpr std::int32_t kDecMinVersion = 200;  // the least a program accepts
inline constexpr std::int32_t kEncVersion = 210;     // the one version a program accepts

// ---------------------------------------------------------------------------------------------
// Results.
// ---------------------------------------------------------------------------------------------
// efInitDecoder2: 0 when open; any other value when not. kInitReadError: the MP3 file could
// not be read, and errno holds the system's reason when the call returns.
inline constexpr std::int32_t kInitReadError = 5;
// efDecoder: 0 when the whole stream is in the WAV file; below 0 on failure (the partial output
// is removed and a file the name held before is left as it was).
inline constexpr std::int32_t kDecodeOk = 0;
inline constexpr std::int32_t kDecodeNotReady = -1;     // no MP3 or no output file set up
inline constexpr std::int32_t kDecodeStreamError = -2;  // the decoder stopped before the end
inline constexpr std::int32_t kDecodeWriteError = -3;   // the WAV file could not be written
inline constexpr std::int32_t kDecodeTooLarge = -4;     // a WAV header cannot hold the result
// The MP3 file could not be read: errno holds the system's reason when the call returns.
inline constexpr std::int32_t kDecodeReadError = -5;
// efDecodePlayChunk: the MP3 file could not be read (not the end of the stream); errno holds the
// system's reason when the call returns.
inline constexpr std::int32_t kPlayReadError = -5;
// efDecodePlayChunk: the decoder could not go on, though the file reads (not the end of the stream).
inline constexpr std::int32_t kPlayStreamError = -2;
// efDoEnc: 0 cancelled, -1 error, otherwise done.
inline constexpr std::int32_t kEncCancelled = 0;
inline constexpr std::int32_t kEncError = -1;
inline constexpr std::int32_t kEncDone = 1;

// ---------------------------------------------------------------------------------------------
// Entry points, looked up by these names. Every one returns one 32-bit result; "by reference"
// arguments are pointers.
// ---------------------------------------------------------------------------------------------
extern "C" {
// Fills the four identity words; returns the version.
typedef std::int32_t (*TefGetDecVer)(std::uint32_t* w1, std::uint32_t* w2, std::uint32_t* w3,
                                     std::uint32_t* w4);
// 0 = ready; *rec then addresses the record, valid until efDispose_pDecGfp.
typedef std::int32_t (*TefInitDecoder)(TDecGfp** rec);
// Releases the decoder's state (closes the files it still holds).
typedef std::int32_t (*TefDispose_pDecGfp)();
// 0 = the MP3 file is open and the record filled. The second name is not used.
typedef std::int32_t (*TefInitDecoder2)(const TCodecName* mp3Name, const TCodecName* outName);
// Above 0 = the output WAV is set up for efDecoder.
typedef std::int32_t (*TefInitOutFile2)(const TCodecName* wavName);
// Decodes the whole open stream into the output WAV (kDecode... results); the argument is not used.
typedef std::int32_t (*TefDecoder)(std::int32_t arg);
// Puts up to maxBytes of 16-bit PCM (the file's rate and channels) into the header's buffer;
// returns the bytes written, 0 at the end, below 0 on failure (kPlayReadError, kPlayStreamError).
// gains: 7 bands (50, 140, 375, 1000, 2300, 5300, 12000 Hz), left, right, as linear factors;
// applied when eqOn is non-zero, and then the clip bytes tell whether a channel saturated in this
// chunk. The flags are the caller's and unused.
typedef std::int32_t (*TefDecodePlayChunk)(void* waveHdr, std::int32_t maxBytes, std::uint8_t* flagA,
                                           std::uint8_t* flagB, const float* gains, std::uint8_t eqOn,
                                           std::uint8_t* lClip, std::uint8_t* rClip);
// Play decoding restarts at the beginning.
typedef std::int32_t (*TefRewindPlay)();
// Moves play decoding to target (bytes of 16-bit stereo, whatever the channel count); returns the
// offset, in the same terms, where the next chunk starts.
typedef std::uint32_t (*TefDecodeSeek)(std::uint32_t target, std::uint8_t* flagA, std::uint8_t* flagB);

typedef std::int32_t (*TefGetEncVer)(std::uint32_t* w1, std::uint32_t* w2, std::uint32_t* w3,
                                     std::uint32_t* w4);
// mode 2: encode src to dst at once with progress; mode 0 or 1 (names empty): ask for them first
// (1 starts from the names used last). Returns when the window closes.
typedef std::int32_t (*TefDoEnc)(std::int32_t mode, const TCodecName* src, const TCodecName* dst);
}

inline constexpr int kEqBandCount = 7;
inline constexpr int kEqGainCount = 9;
inline constexpr double kEqBandCentresHz[kEqBandCount] = {50, 140, 375, 1000, 2300, 5300, 12000};
