/*
 * Walks a wave file's RIFF chunks through a caller-given read function to find its PCM format and
 * where its whole sample frames lie. ParseWavLayout checks the RIFF/WAVE head, then steps chunk by
 * chunk from offset 12, hands the fmt chunk to ParseFmt and stops at the first data chunk, which
 * must come after a format chunk. Each read and chunk end is checked against fileSize, and after
 * an odd-sized chunk the walk looks for a known chunk id to tell whether the pad byte is there.
 */
#include "WavSource.h"

#include <cstring>

namespace hormat2 {

namespace {

// Little-endian: byte 0 is the lowest.
std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
unsigned Le16(const unsigned char* p) { return static_cast<unsigned>(p[0] | (p[1] << 8)); }

// These ids serve only to decide where the next chunk starts when a pad byte may be missing.
bool KnownChunkId(const unsigned char* id) {
  static const char* const kIds[] = {"fmt ", "data", "fact", "LIST", "cue ", "PEAK", "bext", "JUNK",
                                     "smpl", "id3 ", "ID3 ", "inst", "plst", "DISP", "acid", "iXML"};
  for (const char* k : kIds)
    if (std::memcmp(id, k, 4) == 0) return true;
  return false;
}

// The PCM sub-format of an EXTENSIBLE header, after its first two bytes (the format tag 1).
constexpr unsigned char kPcmGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                            0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Reads fixed offsets: tag 0, channels 2, rate 4, block align 12, bits 14; for 0xFFFE also the
// extension size at 16, valid bits at 18, the mask at 20 and the sub-format at 24.
bool ParseFmt(const unsigned char* f, std::uint32_t size, WavLayout& out, std::string& why) {
  if (size < 16) return why = "format chunk too short", false;
  const unsigned tag = Le16(f);
  out.Channels = static_cast<int>(Le16(f + 2));
  out.Rate = static_cast<int>(Le32(f + 4));
  const unsigned blockAlign = Le16(f + 12);
  out.Bits = static_cast<int>(Le16(f + 14));
  if (tag == 0xFFFE) {
    if (size < 40 || Le16(f + 16) < 22) return why = "EXTENSIBLE format chunk too short", false;
    const unsigned valid = Le16(f + 18);
    out.Mask = Le32(f + 20);
    if (Le16(f + 24) != 1 || std::memcmp(f + 26, kPcmGuidTail, sizeof kPcmGuidTail) != 0)
      return why = "not PCM sample data", false;
    if (valid > static_cast<unsigned>(out.Bits)) return why = "valid bits above the sample size", false;
  } else if (tag != 1) {
    return why = "not PCM sample data", false;
  }
  if (out.Channels < 1 || out.Channels > 18) return why = "unsupported channel count", false;
  if (out.Rate <= 0) return why = "zero sample rate", false;
  if (out.Bits != 8 && out.Bits != 16 && out.Bits != 24) return why = "unsupported sample size", false;
  // The block align must equal channels times bytes per sample; for example, 2 channels of 16 bits
  // give 4.
  if (blockAlign == 0 || blockAlign != static_cast<unsigned>(out.BlockAlign()))
    return why = "inconsistent block align", false;
  return true;
}

}  // namespace

bool ParseWavLayout(ReadAtFn readAt, void* ctx, std::uint64_t fileSize, WavLayout& out, std::string& why) {
  // out starts from its defaults on each call.
  out = WavLayout{};
  unsigned char head[12];
  if (fileSize < 12 || readAt(ctx, head, 12, 0) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0)
    return why = "not a wave file", false;
  bool haveFmt = false;
  std::uint64_t pos = 12;
  // A full 8-byte chunk header must fit, and a short read ends the walk.
  while (pos + 8 <= fileSize) {
    unsigned char ch[8];
    if (readAt(ctx, ch, 8, pos) != 8) break;
    const std::uint32_t size = Le32(ch + 4);
    const std::uint64_t body = pos + 8;
    if (std::memcmp(ch, "fmt ", 4) == 0) {
      unsigned char f[40] = {};
      // Only the first 40 bytes are read; ParseFmt gets the real size so it can check the length.
      if (size > 1024 || body + size > fileSize) return why = "format chunk runs past the end", false;
      const std::size_t n = size < sizeof f ? size : sizeof f;
      if (readAt(ctx, f, n, body) != n) return why = "format chunk unreadable", false;
      if (!ParseFmt(f, size, out, why)) return false;
      haveFmt = true;
    } else if (std::memcmp(ch, "data", 4) == 0) {
      if (!haveFmt) return why = "sample data before the format", false;
      // Only whole frames the file really holds become samples.
      const std::uint64_t avail = fileSize - body;
      // The declared size is clipped to what the file holds. For example, if it says 1000 but 998
      // bytes remain, stereo 16-bit gives 998/4 = 249 frames.
      const std::uint64_t bytes = size < avail ? size : avail;
      out.DataOffset = body;
      out.Frames = bytes / static_cast<std::uint64_t>(out.BlockAlign());
      return true;
    }
    // Chunks are padded to even length, so a size of 7 with the body at 20 makes the next chunk
    // start at 28.
    std::uint64_t next = body + size + (size & 1u);
    if ((size & 1u) && next + 4 <= fileSize) {
      // A writer that left out the pad byte: follow the chunk id that is really there.
      unsigned char a[4], b[4];
      // If a known id sits at the padded position it is kept; otherwise, if one sits a byte
      // earlier, the walk steps back one byte.
      const bool padded = readAt(ctx, a, 4, next) == 4 && KnownChunkId(a);
      if (!padded && readAt(ctx, b, 4, next - 1) == 4 && KnownChunkId(b)) next -= 1;
    }
    if (next > fileSize) return why = "a chunk runs past the end of the file", false;
    pos = next;
  }
  // The walk ended without reaching a data chunk.
  return why = haveFmt ? "no sample data" : "no format chunk", false;
}

}  // namespace hormat2
