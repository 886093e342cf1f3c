// MP3 files as users have them, built in a test's folder from the `lame` program's output: tags and
// junk after the audio, cut downloads, joined files, VBR without an info frame, free format. Also
// the reference decode (`mpg123 -w`) and a plain frame walk to check a decoder against.
//
//   const std::string dir = KvMakeTempSubdir("mp3");
//   const std::string mp3 = kvtest::BuildMp3Case(kvtest::Mp3Case::TrailingZeros4K, dir);
//   kvtest::RefDecode ref = kvtest::DecodeWithMpg123(mp3, dir + "/ref.wav");
//   // ref.exitCode == 0, ref.samples: interleaved 16-bit
//
// Every file is built once per folder (a second call returns the same path). Programs run without a
// shell; lame failing throws std::runtime_error with the case and its exit status, mpg123's exit
// status is returned (an unreadable WAV from it throws).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace kvtest {

// Sources: two seconds of a 440 Hz tone (880 Hz on the right), 16-bit stereo.
//   Plain44: lame -b 128 at 44.1 kHz (MPEG-1, info frame with delay and padding).
//   Plain22: lame -b 64 at 22.05 kHz (MPEG-2).
// and two seconds of one tone on both channels, for the levels of a file joined at two rates:
//   Tone1k22: 1 kHz, lame -b 64 at 22.05 kHz.
//   Tone15k44: 15 kHz, lame -b 192 at 44.1 kHz.
enum class Mp3Case {
  Plain44,
  Plain22,
  TrailingZeros1100,  // Plain44 + 1,100 zero bytes
  TrailingZeros4K,    // + 4,096 zero bytes
  TrailingZeros64K,   // + 65,536 zero bytes
  TrailingRandom2K,   // + 2,048 random bytes (fixed seed, no frame sync among them)
  TrailingRandom500,  // + 500 random bytes (likewise)
  Lyrics3Long,        // + a Lyrics3v2 block of 1,500 bytes, then an ID3v1 tag
  Lyrics3Short,       // + a Lyrics3v2 block of under 100 bytes, then an ID3v1 tag
  ApeText,            // + an APEv2 tag (header, text items, footer), then an ID3v1 tag
  ApeCover,           // + an APEv2 tag holding a 12 KB front cover picture
  Id3v24AtEnd,        // + an ID3v2.4 tag of about 1.5 KB with its footer
  CutWithHtml,        // Plain44 cut inside a frame at about two thirds, + a 3 KB HTML error page
  JoinedSameRate,     // Plain44 + Plain44, byte for byte
  JoinedTwoRates,     // Plain44 + Plain22, byte for byte
  VbrNoInfo,          // lame -V 2 -t of a tone under noise: a variable rate, no info frame
  FreeFormat,         // lame --freeformat -b 400: bit-rate index 0, with an info frame
  FreeFormatNoInfo,   // the same with -t: no info frame
  JunkBetweenFrames,  // Plain44 + 4,096 zero bytes + Plain44
  Tone1k22,
  Tone15k44,
  LowRateHead,  // Tone1k22 + Tone15k44: a 22.05 kHz head before a 44.1 kHz body
  LowRateTail,  // Tone15k44 + Tone1k22: a 22.05 kHz tail after a 44.1 kHz file
};

const char* Mp3CaseName(Mp3Case c);  // "TrailingZeros4K"
// The case's name in a test's output, for GoogleTest's parameter printing.
void PrintTo(Mp3Case c, std::ostream* os);
std::vector<Mp3Case> AllMp3Cases();  // in declaration order

// Writes the case's file into dir (an existing folder) unless it is there; its path.
std::string BuildMp3Case(Mp3Case c, const std::string& dir);

// The sources a case was built from, in file order: one for most cases, two for the joined ones.
// (Their own decodes are what the parts of a joined file are checked against.)
std::vector<Mp3Case> Mp3CaseParts(Mp3Case c);
// The cases of two files at two rates joined: JoinedTwoRates, LowRateHead, LowRateTail.
bool Mp3CaseJoinsTwoRates(Mp3Case c);

// --- files of any format --------------------------------------------------------------
// lame's encoding (args added) of `seconds` of a source at rate with 1 or 2 channels: tones under
// noise throughout, so that a low bit rate fills the bit reservoir. Written into dir as name.mp3
// unless it is there; its path.
std::string LameFile(const std::string& dir, const std::string& name, std::uint32_t rate, unsigned channels,
                     double seconds, const std::vector<std::string>& args);
// The bytes of count audio frames of an MP3 file from its frame first on (its info frame left
// out; count past the end: to the end), as a part cut from it.
std::vector<std::uint8_t> Mp3FrameRange(const std::vector<std::uint8_t>& mp3, std::size_t first, std::size_t count);
// An ID3v2.4 tag of `bytes` bytes after its header, a title frame in it, and its footer ("3DI"
// and the header's other fields), as a tag written at either end of a file.
std::vector<std::uint8_t> Id3v24TagWithFooter(std::size_t bytes);

// Two seconds of 16 kHz mono (lame -b 32) with frames of other rates and channels alone in junk
// between its parts: one 48 kHz stereo frame, or (aFew) three frames of 48 and 22.05 kHz stereo.
// A decoder opens it as 16 kHz mono. With overwritten, the same bytes with those frames
// overwritten by junk: the audio the file holds, for the reference decoder.
std::string BuildFramesAloneInJunk(const std::string& dir, bool aFew, bool overwritten = false);
// Free-format files of two frame sizes joined (44.1 kHz stereo, lame --freeformat -b 400 and 200,
// three seconds each); second, the sample frames a decode of it holds: the first file's own decode
// (through mpg123 -w), then every frame of the second.
std::pair<std::string, std::size_t> BuildTwoFreeFormatSizes(const std::string& dir);

// --- reference decode -----------------------------------------------------------------
struct RefDecode {
  int exitCode = -1;  // mpg123's exit status
  int rate = 0, channels = 0;
  std::vector<std::int16_t> samples;  // interleaved, as read back from its WAV
};
// Runs `mpg123 -q -w wavOut mp3` (with --no-gapless when !gapless, --stereo when stereo: mono
// frames on both channels) and reads the WAV back. mpg123 rewrites its output when the format
// changes in mid-stream: for a file of two rates, or of mono and stereo parts without stereo, the
// WAV holds only the last part.
RefDecode DecodeWithMpg123(const std::string& mp3, const std::string& wavOut, bool gapless = true,
                           bool stereo = false);

// "" when samples (interleaved 16-bit at rate) are what a decoder should make of case c, two files
// at two rates joined, opened at the higher rate with two channels; else what differs. The part at
// that rate is the reference decoder's, sample for sample: the first file as its own file decodes,
// the last part as the reference writes it (its WAV holds only the last part). The other part is
// SoX's `rate -h` of that same reference decode, within one step, and as long as the reference's
// decode at the higher rate to the nearest sample. Programs run in dir.
std::string CheckJoinedAtTwoRates(Mp3Case c, const std::string& dir, const std::vector<std::int16_t>& samples,
                                  int rate);

// --- a plain frame walk -----------------------------------------------------------------
struct Mp3Frame {
  std::size_t offset = 0, size = 0;
  int kbps = 0;  // from the header, or for free format from the frame's size
  int rate = 0, samples = 0;
  bool info = false;  // a Xing/Info frame (no audio), at the start or where files were joined
};
// The frames from the start of the file (after an ID3v2 tag) while each header follows the last
// frame exactly; stops at the first bytes that are no frame.
std::vector<Mp3Frame> WalkMp3Frames(const std::vector<std::uint8_t>& bytes);
// The bit rate of the audio frames (info frames left out) in kbit/s: their bytes x 8 over the time
// they last, rounded; 0 when there are none.
int AudioKbps(const std::vector<Mp3Frame>& frames);

// "" when two runs of interleaved 16-bit samples are equal, else the first sample frame that
// differs or the lengths.
std::string FirstSampleDifference(const std::vector<std::int16_t>& got, const std::vector<std::int16_t>& want,
                                  int channels);

// Runs a program without a shell, output to /dev/null; its exit status, or -1 when it did not run
// or did not exit.
int RunQuiet(const std::vector<std::string>& argv);

}  // namespace kvtest
