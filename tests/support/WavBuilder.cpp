/*
 * Builds RIFF/WAVE byte images from a WavSpec and parses them back for tests. A test makes int32
 * interleaved samples with MakeSilence, MakeRamp, MakeSine or MakeNoise, and SetSamples encodes
 * them into data using the spec's container and valid bits. BuildWav then lays out the chunks,
 * where the spec can reorder or omit them, override size fields or add extra chunks and trailing
 * bytes, and it can report offsets through BuiltWavLayout. ReadWavForTest walks chunks leniently
 * into a ParsedWav, whose Samples() decodes the first data chunk. The byte helpers read, write and
 * compare files and little-endian fields.
 */
#include "WavBuilder.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace kvtest {
namespace {

// The 16 bytes written as the EXTENSIBLE sub-format when the spec sets none.
const std::uint8_t kWbPcmGuid[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                     0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Ids are always 4 bytes: a shorter one is padded with spaces ("fmt" gives "fmt "), and a longer
// one is cut.
void WbAppendId(std::vector<std::uint8_t>& out, const std::string& id) {
  for (std::size_t i = 0; i < 4; ++i) out.push_back(i < id.size() ? static_cast<std::uint8_t>(id[i]) : ' ');
}

void WbAppend16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void WbAppend32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// sizeField lets the written size disagree with the body, which is still written in full. The pad
// byte goes after an odd body only when pad is set, and it is not counted: a 5-byte body writes
// size 5 and takes 8+6 bytes.
void WbAppendChunk(std::vector<std::uint8_t>& out, const std::string& id,
                   const std::vector<std::uint8_t>& body, bool pad,
                   std::optional<std::uint32_t> sizeField = std::nullopt) {
  WbAppendId(out, id);
  WbAppend32(out, sizeField ? *sizeField : static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  if (pad && (body.size() & 1)) out.push_back(0);
}

// Largest signed value of that width: 16 gives 32767, 8 gives 127.
std::int64_t WbMaxFor(unsigned bits) { return (std::int64_t{1} << (bits - 1)) - 1; }

}  // namespace

WavChunk WavChunk::Filler(const std::string& id, std::size_t size, std::uint8_t fill) {
  return WavChunk{id, std::vector<std::uint8_t>(size, fill), true};
}

// The body is "INFO" and then one ICMT sub-chunk holding the text with a NUL, padded to even. For
// "ab" the item is 3 bytes plus a pad, so the LIST body is 4+8+4 = 16 bytes.
WavChunk WavChunk::ListInfo(const std::string& text) {
  std::vector<std::uint8_t> body;
  WbAppendId(body, "INFO");
  std::vector<std::uint8_t> item(text.begin(), text.end());
  item.push_back(0);
  WbAppendChunk(body, "ICMT", item, true);
  return WavChunk{"LIST", body, true};
}

WavSpec WavSpec::Pcm(std::uint16_t channels, std::uint16_t bits, std::uint32_t rate) {
  WavSpec s;
  s.formatTag = 1;
  s.channels = channels;
  s.bits = bits;
  s.sampleRate = rate;
  return s;
}

// A format tag of 0xFFFE is what BuildWav tests to add the extension fields and, by default, a
// fact chunk.
WavSpec WavSpec::Extensible(std::uint16_t channels, std::uint16_t bits, std::uint32_t mask,
                            std::uint32_t rate, std::uint16_t validBits) {
  WavSpec s;
  s.formatTag = 0xFFFE;
  s.channels = channels;
  s.bits = bits;
  s.channelMask = mask;
  s.sampleRate = rate;
  s.validBits = validBits;
  return s;
}

std::uint16_t WavSpec::BlockAlign() const {
  // With no override this is channels × bits / 8 in integer division: 2 × 24 gives 6, and 1 × 12
  // gives 1.
  return blockAlign ? *blockAlign : static_cast<std::uint16_t>(channels * bits / 8);
}

// A channel mask of 0 means the default for the channel count.
std::uint32_t WavSpec::Mask() const { return channelMask ? channelMask : DefaultMask(channels); }

std::uint16_t WavSpec::ValidBits() const { return validBits ? validBits : bits; }

// Counts whole frames only: 10 bytes at block 4 give 2. A block align of 0 gives 0 instead of
// dividing by zero.
std::uint32_t WavSpec::Frames() const {
  return BlockAlign() ? static_cast<std::uint32_t>(data.size() / BlockAlign()) : 0;
}

// Encoding uses bits and ValidBits() as they are now, so set them before this; returning *this
// allows chaining.
WavSpec& WavSpec::SetSamples(const std::vector<std::int32_t>& interleaved) {
  data = EncodeSamples(interleaved, bits, ValidBits());
  return *this;
}

std::uint32_t DefaultMask(unsigned channels) {
  // Sets the lowest `channels` bits, so 2 gives 0x3 and 6 gives 0x3F. From 32 channels on it gives
  // all ones, because a 32-bit shift by 32 is undefined.
  return channels >= 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << channels) - 1;
}

std::vector<std::uint8_t> BuildWav(const WavSpec& spec, BuiltWavLayout* layout) {
  BuiltWavLayout lay;
  const bool ext = spec.formatTag == 0xFFFE;
  std::vector<std::uint8_t> out;
  WbAppendId(out, spec.riffId);
  // The RIFF size is written last, once the total length is known.
  WbAppend32(out, 0);  // patched below
  WbAppendId(out, spec.formType);
  for (const auto& c : spec.chunksBeforeFmt) WbAppendChunk(out, c.id, c.body, c.pad);

  if (!spec.omitFmt) {
    std::vector<std::uint8_t> fmt;
    WbAppend16(fmt, spec.formatTag);
    WbAppend16(fmt, spec.channels);
    WbAppend32(fmt, spec.sampleRate);
    // By default this is block align × rate: 4 × 44100 = 176400.
    WbAppend32(fmt, spec.avgBytes ? *spec.avgBytes : std::uint32_t{spec.BlockAlign()} * spec.sampleRate);
    WbAppend16(fmt, spec.BlockAlign());
    WbAppend16(fmt, spec.bits);
    if (ext) {
      // 22 = 2 (valid bits) + 4 (mask) + 16 (sub-format).
      WbAppend16(fmt, spec.cbSize ? *spec.cbSize : 22);
      WbAppend16(fmt, spec.ValidBits());
      WbAppend32(fmt, spec.Mask());
      if (spec.subFormat)
        fmt.insert(fmt.end(), spec.subFormat->begin(), spec.subFormat->end());
      else
        fmt.insert(fmt.end(), kWbPcmGuid, kWbPcmGuid + 16);
    } else if (spec.cbSize || spec.fmtSize >= 18) {
      // A plain format writes cbSize only when it is set or when fmtSize asks for at least 18
      // bytes.
      WbAppend16(fmt, spec.cbSize ? *spec.cbSize : 0);
    }
    // A non-negative fmtSize forces the body to that length, cutting it or padding with zeros: 14
    // drops the bits field. A negative one keeps the natural 16, 18 or 40 bytes.
    if (spec.fmtSize >= 0) fmt.resize(static_cast<std::size_t>(spec.fmtSize), 0);
    lay.fmtOffset = out.size();
    WbAppendChunk(out, "fmt ", fmt, true);
  }
  for (const auto& c : spec.chunksAfterFmt) WbAppendChunk(out, c.id, c.body, c.pad);

  FactPlace fact = spec.fact;
  // Auto writes a fact chunk before the data only for EXTENSIBLE.
  if (fact == FactPlace::Auto) fact = ext ? FactPlace::BeforeData : FactPlace::None;
  std::vector<std::uint8_t> factBody;
  if (spec.factBody) {
    factBody = *spec.factBody;
  } else {
    // The default fact body is the frame count. It is built even when no fact chunk is written.
    WbAppend32(factBody, spec.Frames());
  }
  if (fact == FactPlace::BeforeData) {
    lay.factOffset = out.size();
    WbAppendChunk(out, "fact", factBody, true);
  }
  for (const auto& c : spec.chunksBeforeData) WbAppendChunk(out, c.id, c.body, c.pad);
  if (!spec.omitData) {
    lay.dataOffset = out.size();
    // The first sample comes after the data chunk's 8-byte header.
    lay.firstSample = out.size() + 8;
    WbAppendChunk(out, "data", spec.data, spec.padData, spec.dataSizeField);
  }
  if (fact == FactPlace::AfterData) {
    lay.factOffset = out.size();
    WbAppendChunk(out, "fact", factBody, true);
  }
  for (const auto& c : spec.chunksAfterData) WbAppendChunk(out, c.id, c.body, c.pad);
  out.insert(out.end(), spec.trailing.begin(), spec.trailing.end());
  // By default this is the total minus the 8 bytes of the RIFF id and size, so trailing bytes
  // count.
  PutLe32(out, 4, spec.riffSize ? *spec.riffSize : static_cast<std::uint32_t>(out.size() - 8));
  // Offsets of chunks that were not written keep BuiltWavLayout's defaults.
  if (layout) *layout = lay;
  return out;
}

std::vector<std::int32_t> MakeSilence(std::size_t frames, unsigned channels) {
  return std::vector<std::int32_t>(frames * channels, 0);
}

std::vector<std::int32_t> MakeRamp(std::size_t frames, unsigned channels, unsigned bits) {
  const std::int64_t max = WbMaxFor(bits), span = 2 * max + 2;
  std::vector<std::int32_t> out;
  out.reserve(frames * channels);
  for (std::size_t f = 0; f < frames; ++f)
    for (unsigned c = 0; c < channels; ++c) {
      // The value is c×1000+f, wrapped into the signed range of `bits` through span = 2^bits. At 8
      // bits the span is 256, so 200 becomes -56.
      std::int64_t v = (static_cast<std::int64_t>(c) * 1000 + static_cast<std::int64_t>(f)) % span;
      out.push_back(static_cast<std::int32_t>(v > max ? v - span : v));
    }
  return out;
}

std::vector<std::int32_t> MakeSine(std::size_t frames, unsigned channels, std::uint32_t rate, unsigned bits,
                                   double freqHz, double amplitude) {
  const double pi = 3.14159265358979323846;
  const double peak = amplitude * static_cast<double>(WbMaxFor(bits));
  std::vector<std::int32_t> out;
  out.reserve(frames * channels);
  for (std::size_t f = 0; f < frames; ++f)
    for (unsigned c = 0; c < channels; ++c) {
      // Channel c plays (c+1) × freqHz, so 440 Hz on the left gives 880 Hz on the right.
      double phase = 2.0 * pi * freqHz * (c + 1) * static_cast<double>(f) / rate;
      out.push_back(static_cast<std::int32_t>(std::lround(peak * std::sin(phase))));
    }
  return out;
}

std::vector<std::int32_t> MakeNoise(std::size_t frames, unsigned channels, unsigned bits,
                                    std::uint32_t seed) {
  // A fixed seed gives the same noise on every run.
  std::mt19937 gen(seed);
  const std::int64_t max = WbMaxFor(bits);
  std::vector<std::int32_t> out;
  out.reserve(frames * channels);
  for (std::size_t i = 0; i < frames * channels; ++i)
    out.push_back(static_cast<std::int32_t>(static_cast<std::int64_t>(gen() % (2 * max + 2)) - max - 1));
  return out;
}

std::vector<std::uint8_t> EncodeSamples(const std::vector<std::int32_t>& interleaved, unsigned containerBits,
                                        unsigned validBits) {
  // Only whole-byte containers of up to 32 bits are allowed.
  if (containerBits % 8 != 0 || containerBits == 0 || containerBits > 32)
    throw std::invalid_argument("EncodeSamples: container bits must be 8, 16, 24 or 32");
  if (validBits == 0) validBits = containerBits;
  // The shift puts the valid bits at the top of the container: 20 valid bits in 24 give a shift of
  // 4. More valid bits than the container gives no shift.
  const unsigned bytes = containerBits / 8, shift = validBits < containerBits ? containerBits - validBits : 0;
  std::vector<std::uint8_t> out;
  out.reserve(interleaved.size() * bytes);
  for (std::int32_t s : interleaved) {
    // Shifting the unsigned value keeps negative samples defined.
    std::uint32_t v = static_cast<std::uint32_t>(s) << shift;
    // 8-bit WAV is unsigned with an offset of 128: -128 becomes 0 and 0 becomes 128.
    if (containerBits == 8) v = static_cast<std::uint8_t>(v + 128);
    for (unsigned i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  return out;
}

std::vector<std::int32_t> DecodeSamples(const std::uint8_t* bytes, std::size_t size, unsigned containerBits,
                                        unsigned validBits) {
  if (containerBits % 8 != 0 || containerBits == 0 || containerBits > 32)
    throw std::invalid_argument("DecodeSamples: container bits must be 8, 16, 24 or 32");
  if (validBits == 0) validBits = containerBits;
  const unsigned n = containerBits / 8, shift = validBits < containerBits ? containerBits - validBits : 0;
  std::vector<std::int32_t> out;
  out.reserve(size / n);
  // A trailing partial sample is ignored.
  for (std::size_t i = 0; i + n <= size; i += n) {
    std::uint32_t v = 0;
    for (unsigned b = 0; b < n; ++b) v |= std::uint32_t{bytes[i + b]} << (8 * b);
    std::int64_t s;
    if (containerBits == 8) {
      s = static_cast<std::int64_t>(v) - 128;
    } else {
      const std::uint32_t sign = std::uint32_t{1} << (containerBits - 1);
      // Sign-extends from the container width: 24-bit 0xFFFFFF gives -1.
      s = (v & sign) ? static_cast<std::int64_t>(v) - (std::int64_t{1} << containerBits) : v;
    }
    // Drops the low padding bits and undoes EncodeSamples: 1 at 20 bits in 24 is stored as 16 and
    // read back as 16 >> 4 = 1.
    out.push_back(static_cast<std::int32_t>(s >> shift));
  }
  return out;
}

std::vector<std::int32_t> ParsedWav::Samples() const {
  // validBits is used only for EXTENSIBLE; otherwise every container bit is sample.
  unsigned valid = (formatTag == 0xFFFE && validBits) ? validBits : bits;
  return DecodeSamples(data.data(), data.size(), bits, valid);
}

// Walks every complete chunk header and lists it in chunks. The form type is not checked.
ParsedWav ReadWavForTest(const std::vector<std::uint8_t>& b) {
  ParsedWav p;
  // Each failure returns a copy of p with ok false and the reason set.
  auto fail = [&p](const std::string& why) {
    p.ok = false;
    p.error = why;
    return p;
  };
  if (b.size() < 12) return fail("shorter than a RIFF header");
  p.riffId.assign(b.begin(), b.begin() + 4);
  p.riffSize = Le32(b, 4);
  p.formType.assign(b.begin() + 8, b.begin() + 12);
  if (p.riffId != "RIFF") return fail("no RIFF id");
  bool haveFmt = false, haveData = false;
  std::size_t pos = 12;
  while (pos + 8 <= b.size()) {
    ParsedChunk c{std::string(b.begin() + static_cast<long>(pos), b.begin() + static_cast<long>(pos) + 4),
                  pos, Le32(b, pos + 4)};
    p.chunks.push_back(c);
    const std::size_t body = pos + 8;
    // Bytes after this header. The loop condition keeps body within the file.
    const std::size_t avail = b.size() - body;
    if (c.id == "fmt ") {
      // fmt must hold at least 16 bytes, all of them within the file.
      if (c.size < 16 || c.size > avail) return fail("bad fmt chunk");
      haveFmt = true;
      p.fmtSize = c.size;
      p.formatTag = Le16(b, body);
      p.channels = Le16(b, body + 2);
      p.sampleRate = Le32(b, body + 4);
      p.avgBytes = Le32(b, body + 8);
      p.blockAlign = Le16(b, body + 12);
      p.bits = Le16(b, body + 14);
      if (c.size >= 18) p.cbSize = Le16(b, body + 16);
      if (p.formatTag == 0xFFFE) {
        // 40 = 16 base bytes + 2 for cbSize + 22 for the extension.
        if (c.size < 40) return fail("EXTENSIBLE fmt shorter than 40 bytes");
        p.validBits = Le16(b, body + 18);
        p.channelMask = Le32(b, body + 20);
        p.subFormat.assign(b.begin() + static_cast<long>(body) + 24,
                           b.begin() + static_cast<long>(body) + 40);
      }
    } else if (c.id == "fact") {
      if (c.size < 4 || c.size > avail) return fail("bad fact chunk");
      p.hasFact = true;
      p.factValue = Le32(b, body);
    } else if (c.id == "data" && !haveData) {
      haveData = true;
      p.firstSample = body;
      p.dataSizeField = c.size;
      // The data is cut to what the file holds, while dataSizeField keeps the size as written.
      std::size_t n = c.size < avail ? c.size : avail;
      p.data.assign(b.begin() + static_cast<long>(body), b.begin() + static_cast<long>(body + n));
    }
    // Odd sizes take a pad byte, so size 5 skips 6. A chunk that runs past the end stops the walk
    // after it has been listed.
    const std::size_t skip = std::size_t{c.size} + (c.size & 1);
    if (skip > avail) break;
    pos = body + skip;
  }
  // Checked after the walk, so any chunk order is accepted.
  if (!haveFmt) return fail("no fmt chunk");
  if (!haveData) return fail("no data chunk");
  p.ok = true;
  return p;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Closing first means a failed flush is caught too.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  // The extra parentheses keep this from parsing as a function declaration.
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives the first differing offset, else the sizes when one run is a prefix of the other, else ""
// when equal.
std::string DescribeByteDiff(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b,
                             std::size_t bSize) {
  const std::size_t n = aSize < bSize ? aSize : bSize;
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) {
      char buf[160];
      std::snprintf(buf, sizeof buf, "first difference at offset %zu: 0x%02X vs 0x%02X (sizes %zu and %zu)",
                    i, a[i], b[i], aSize, bSize);
      return buf;
    }
  if (aSize != bSize) return "sizes differ: " + std::to_string(aSize) + " and " + std::to_string(bSize);
  return "";
}

std::string DescribeByteDiff(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  return DescribeByteDiff(a.data(), a.size(), b.data(), b.size());
}

bool SameBytes(const std::vector<std::uint8_t>& a, std::size_t aOffset, const std::vector<std::uint8_t>& b,
               std::size_t bOffset, std::size_t count) {
  // Written as a subtraction so offset + count cannot overflow.
  if (aOffset > a.size() || a.size() - aOffset < count) return false;
  if (bOffset > b.size() || b.size() - bOffset < count) return false;
  for (std::size_t i = 0; i < count; ++i)
    if (a[aOffset + i] != b[bOffset + i]) return false;
  return true;
}

std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t o) {
  // at() throws std::out_of_range for a field past the end.
  return static_cast<std::uint16_t>(b.at(o) | (b.at(o + 1) << 8));
}

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t o) {
  return std::uint32_t{b.at(o)} | (std::uint32_t{b.at(o + 1)} << 8) | (std::uint32_t{b.at(o + 2)} << 16) |
         (std::uint32_t{b.at(o + 3)} << 24);
}

void PutLe16(std::vector<std::uint8_t>& b, std::size_t o, std::uint16_t v) {
  b.at(o) = static_cast<std::uint8_t>(v);
  b.at(o + 1) = static_cast<std::uint8_t>(v >> 8);
}

void PutLe32(std::vector<std::uint8_t>& b, std::size_t o, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(o + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace kvtest
