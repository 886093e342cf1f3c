// WAV fixtures built in code: every layout the editor reads or refuses, files written
// by other programs (extra chunks, odd sizes, missing pad bytes, lying sizes), and
// sample content to fill them. Plain C++, independent of the product's own reader,
// so tests never check the reader against itself.
//
//   kvtest::WavSpec spec = kvtest::WavSpec::Pcm(2, 16);          // 44,100 Hz stereo
//   spec.data = kvtest::EncodeSamples(kvtest::MakeSine(4410, 2, 44100, 16, 440.0), 16);
//   std::vector<std::uint8_t> bytes = kvtest::BuildWav(spec);
//   kvtest::WriteFile(dir + "/a.wav", bytes);
//   kvtest::ParsedWav back = kvtest::ReadWavForTest(bytes);
//
// Samples are signed integers in the range of their valid bits (8-bit too: 0 is silence
// and is stored as the byte 128), interleaved frame by frame.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvtest {

// One extra chunk. The body is written as given; with `pad` an odd-sized body is followed
// by the RIFF pad byte (0), without it the next chunk starts at once (a faulty writer).
struct WavChunk {
  std::string id;  // 4 characters; shorter ids are filled with spaces
  std::vector<std::uint8_t> body;
  bool pad = true;

  // A chunk of `size` bytes (filled with `fill`), e.g. a large "JUNK" before the data.
  static WavChunk Filler(const std::string& id, std::size_t size, std::uint8_t fill = 0);
  // A "LIST"/"INFO" chunk holding one text item (odd text lengths make odd-sized items).
  static WavChunk ListInfo(const std::string& text);
};

enum class FactPlace {
  Auto,        // EXTENSIBLE: before the data; PCM: none
  None,        // no "fact" chunk
  BeforeData,  // after the fmt chunk and chunksAfterFmt, before chunksBeforeData
  AfterData    // right after the data chunk
};

// Everything about one file. Defaults give a canonical 44-byte PCM or 80-byte EXTENSIBLE
// file; every override exists to build a malformed or unusual one.
struct WavSpec {
  std::uint16_t formatTag = 1;  // 1 PCM, 0xFFFE EXTENSIBLE, anything else for refusals
  std::uint16_t channels = 2;
  std::uint32_t sampleRate = 44100;
  std::uint16_t bits = 16;                  // container bits per sample
  std::uint16_t validBits = 0;              // EXTENSIBLE: 0 means the same as `bits`
  std::uint32_t channelMask = 0;            // EXTENSIBLE: 0 means the lowest `channels` bits (DefaultMask)
  std::optional<std::uint16_t> blockAlign;  // default channels x bits / 8
  std::optional<std::uint32_t> avgBytes;    // default blockAlign x sampleRate
  std::optional<std::uint16_t> cbSize;      // default 22 (EXTENSIBLE) or 0 (an 18-byte PCM fmt)
  std::optional<std::vector<std::uint8_t>> subFormat;  // 16 bytes; default the PCM GUID

  // "fmt " body size: -1 gives 16 for PCM and 40 for EXTENSIBLE. Any other value cuts the
  // body or extends it with zero bytes (18 gives the PCM fmt with a cbSize of 0).
  int fmtSize = -1;
  bool omitFmt = false;

  FactPlace fact = FactPlace::Auto;
  std::optional<std::vector<std::uint8_t>> factBody;  // default 4 bytes: the frame count

  std::string riffId = "RIFF";
  std::string formType = "WAVE";
  std::optional<std::uint32_t> riffSize;  // default file size - 8

  std::vector<WavChunk> chunksBeforeFmt;   // between "WAVE" and "fmt "
  std::vector<WavChunk> chunksAfterFmt;    // between "fmt " and "fact"
  std::vector<WavChunk> chunksBeforeData;  // between "fact" and "data"
  std::vector<WavChunk> chunksAfterData;   // after the data chunk (and a trailing "fact")

  std::vector<std::uint8_t> data;  // sample bytes as stored
  bool omitData = false;
  std::optional<std::uint32_t> dataSizeField;  // the declared size; default data.size()
  bool padData = true;                         // pad byte after odd-sized data
  std::vector<std::uint8_t> trailing;          // raw bytes at the very end (not a chunk)

  static WavSpec Pcm(std::uint16_t channels, std::uint16_t bits, std::uint32_t rate = 44100);
  static WavSpec Extensible(std::uint16_t channels, std::uint16_t bits, std::uint32_t mask = 0,
                            std::uint32_t rate = 44100, std::uint16_t validBits = 0);

  std::uint16_t BlockAlign() const;  // the stored block align (override or computed)
  std::uint32_t Mask() const;        // the stored channel mask
  std::uint16_t ValidBits() const;   // the stored valid bits
  std::uint32_t Frames() const;      // data.size() / BlockAlign() (0 for a zero align)

  // Fills `data` from interleaved samples in this spec's container and valid bits.
  WavSpec& SetSamples(const std::vector<std::int32_t>& interleaved);
};

std::uint32_t DefaultMask(unsigned channels);  // the lowest `channels` bits set

// The file's bytes. Offsets of interest are reported through BuiltWavLayout when asked.
struct BuiltWavLayout {
  std::size_t fmtOffset = 0;    // of the "fmt " id (0 when omitted)
  std::size_t factOffset = 0;   // of the "fact" id (0 when none)
  std::size_t dataOffset = 0;   // of the "data" id (0 when omitted)
  std::size_t firstSample = 0;  // dataOffset + 8: what the editor calls HdrSize
};
std::vector<std::uint8_t> BuildWav(const WavSpec& spec, BuiltWavLayout* layout = nullptr);

// --- sample content -------------------------------------------------------------------
std::vector<std::int32_t> MakeSilence(std::size_t frames, unsigned channels);
// Channel c counts up from c x 1000 by one per frame, wrapping inside the bits' range:
// every frame and channel differs from its neighbours, so shifts and swaps show.
std::vector<std::int32_t> MakeRamp(std::size_t frames, unsigned channels, unsigned bits);
// Channel c is a sine of freqHz x (c + 1) at `amplitude` of full scale (0..1), rounded.
std::vector<std::int32_t> MakeSine(std::size_t frames, unsigned channels, std::uint32_t rate, unsigned bits,
                                   double freqHz, double amplitude = 0.5);
// Uniform noise over the whole range of `bits`, reproducible from `seed`.
std::vector<std::int32_t> MakeNoise(std::size_t frames, unsigned channels, unsigned bits, std::uint32_t seed);

// Little-endian sample bytes. 8-bit samples are stored offset by 128. With validBits below
// the container the value is left-justified (shifted up), as WAVE stores it; valid bits above
// the container (a refusal fixture) store the value unshifted, cut to the container.
std::vector<std::uint8_t> EncodeSamples(const std::vector<std::int32_t>& interleaved, unsigned containerBits,
                                        unsigned validBits = 0);
std::vector<std::int32_t> DecodeSamples(const std::uint8_t* bytes, std::size_t size, unsigned containerBits,
                                        unsigned validBits = 0);

// --- reading back ---------------------------------------------------------------------
struct ParsedChunk {
  std::string id;
  std::size_t offset = 0;  // of the id
  std::uint32_t size = 0;  // declared body size
};

// A deliberately simple reader for checking what the product wrote: standard RIFF walk
// with pad bytes, no repairs. `ok` is false (and `error` says why) for anything odd.
struct ParsedWav {
  bool ok = false;
  std::string error;
  std::string riffId, formType;
  std::uint32_t riffSize = 0;
  std::uint16_t formatTag = 0, channels = 0, blockAlign = 0, bits = 0;
  std::uint32_t sampleRate = 0, avgBytes = 0;
  std::uint32_t fmtSize = 0;
  std::uint16_t cbSize = 0, validBits = 0;  // EXTENSIBLE fmt only
  std::uint32_t channelMask = 0;
  std::vector<std::uint8_t> subFormat;
  bool hasFact = false;
  std::uint32_t factValue = 0;
  std::size_t firstSample = 0;      // offset of the first sample byte
  std::uint32_t dataSizeField = 0;  // as declared
  std::vector<std::uint8_t> data;   // the declared bytes (cut at the end of the file)
  std::vector<ParsedChunk> chunks;  // every chunk in file order

  std::vector<std::int32_t> Samples() const;  // data decoded by bits and valid bits
};
ParsedWav ReadWavForTest(const std::vector<std::uint8_t>& bytes);

// --- files and bytes ------------------------------------------------------------------
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);  // throws on failure
std::vector<std::uint8_t> ReadFile(const std::string& path);                      // throws on failure

// "" when the two ranges hold the same bytes, else a description of the first difference
// (offset, both values, lengths) for a test's failure message.
std::string DescribeByteDiff(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b,
                             std::size_t bSize);
std::string DescribeByteDiff(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);
bool SameBytes(const std::vector<std::uint8_t>& a, std::size_t aOffset, const std::vector<std::uint8_t>& b,
               std::size_t bOffset, std::size_t count);

// Little-endian field access for fixtures and checks.
std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t offset);
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t offset);
void PutLe16(std::vector<std::uint8_t>& b, std::size_t offset, std::uint16_t v);
void PutLe32(std::vector<std::uint8_t>& b, std::size_t offset, std::uint32_t v);

}  // namespace kvtest
