/*
 * Writes and reads PCM wave files. At Open, WavWriter writes a header chosen by the format; each
 * Write appends raw frame bytes and then rewrites the header's two size fields. ReadWavFile loads
 * the whole file into memory, walks its RIFF chunks, validates the format chunk and returns the
 * first data chunk's bytes.
 */
#include "WavFile.h"

#include <cstring>

#include "WaveHeader.h"

namespace kvaudio {

namespace {

// The PCM sub-format GUID's bytes after its first two (the format tag).
const std::uint8_t* PcmGuidTail() { return kPcmSubFormatGuid.data() + 2; }

}  // namespace

WavWriter::~WavWriter() { Close(); }

bool WavWriter::Open(const std::string& path, const StreamFormat& format) {
  // Opening again first closes any file already open.
  Close();
  FFile = std::fopen(path.c_str(), "wb");
  if (!FFile) return false;
  const SampleLayout& l = format.layout;
  const auto channels = static_cast<std::uint16_t>(l.channels);
  const auto rate = static_cast<std::uint32_t>(format.rate);
  const auto bits = static_cast<std::uint16_t>(l.bits);
  std::vector<std::uint8_t> h;
  // More than two channels or more than 16 bits need the EXTENSIBLE header.
  if (l.channels > 2 || l.bits > 16) {
    std::uint32_t mask = l.channelMask;
    if (mask == 0) {
      // With no mask given, the mask is the union of the speakers SpeakersOf assigns to this
      // channel count.
      for (std::uint32_t s : SpeakersOf(l.channels, 0)) mask |= s;
    }
    const auto ext = MakeExtHeader(channels, rate, bits, mask);
    h.assign(ext.begin(), ext.end());
  } else {
    const auto pcm = MakePcmHeader(channels, rate, bits);
    h.assign(pcm.begin(), pcm.end());
  }
  // The data size field is the header's last four bytes, so PatchSizes locates it from this size.
  FHeaderSize = static_cast<std::uint32_t>(h.size());
  FDataBytes = 0;
  if (std::fwrite(h.data(), 1, h.size(), FFile) != h.size()) {
    Close();
    return false;
  }
  std::fflush(FFile);
  return true;
}

void WavWriter::Write(const std::uint8_t* data, std::size_t bytes) {
  if (!FFile || bytes == 0) return;
  // PatchSizes leaves the position inside the header, so each write first seeks back to the end.
  std::fseek(FFile, 0, SEEK_END);
  FDataBytes += std::fwrite(data, 1, bytes, FFile);
  PatchSizes();
}

void WavWriter::PatchSizes() {
  // Sizes a 32-bit header cannot hold stay at their maximum; the data goes on.
  const std::uint64_t riff = FDataBytes + FHeaderSize - 8;
  std::uint8_t b[4];
  const std::uint32_t r = riff > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(riff);
  const std::uint32_t d = FDataBytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(FDataBytes);
  wave::StoreLE32(b, r);
  std::fseek(FFile, kHdrOffRiffSize, SEEK_SET);
  std::fwrite(b, 1, 4, FFile);
  wave::StoreLE32(b, d);
  std::fseek(FFile, static_cast<long>(FHeaderSize) - 4, SEEK_SET);
  std::fwrite(b, 1, 4, FFile);
  std::fflush(FFile);
}

void WavWriter::Close() {
  if (!FFile) return;
  std::fclose(FFile);
  FFile = nullptr;
}

bool ReadWavFile(const std::string& path, StreamFormat& format, std::vector<std::uint8_t>& data) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<std::uint8_t> all;
  // A read shorter than the buffer ends the loop, whether at end of file or on an error.
  std::uint8_t buf[65536];
  for (;;) {
    const std::size_t n = std::fread(buf, 1, sizeof buf, f);
    all.insert(all.end(), buf, buf + n);
    if (n < sizeof buf) break;
  }
  std::fclose(f);
  if (all.size() < 12 || std::memcmp(all.data(), "RIFF", 4) != 0 ||
      std::memcmp(all.data() + 8, "WAVE", 4) != 0)
    return false;
  bool haveFmt = false;
  std::size_t pos = 12;
  while (pos + 8 <= all.size()) {
    const std::uint8_t* c = all.data() + pos;
    const std::uint64_t size = wave::LoadLE32(c + 4);
    const std::size_t body = pos + 8;
    const std::size_t avail = all.size() - body;
    if (std::memcmp(c, "fmt ", 4) == 0) {
      // The chunk must hold at least the 16 bytes of basic fields and must fit within the file.
      if (size < 16 || size > avail) return false;
      const std::uint8_t* p = all.data() + body;
      const std::uint16_t tag = wave::LoadLE16(p);
      format.layout.channels = static_cast<int>(wave::LoadLE16(p + 2));
      format.rate = static_cast<int>(wave::LoadLE32(p + 4));
      format.layout.bits = static_cast<int>(wave::LoadLE16(p + 14));
      format.layout.channelMask = 0;
      if (tag == 0xFFFE) {
        // EXTENSIBLE requires the 40-byte form, whose sub-format starts with tag 1 followed by the
        // rest of the PCM GUID.
        if (size < 40 || wave::LoadLE16(p + 24) != 1 || std::memcmp(p + 26, PcmGuidTail(), 14) != 0)
          return false;
        format.layout.channelMask = wave::LoadLE32(p + 20);
      } else if (tag != 1) {
        return false;
      }
      // The block align stored at offset 12 must equal the layout's own.
      if (!IsSupportedLayout(format.layout) || format.rate <= 0 ||
          static_cast<int>(wave::LoadLE16(p + 12)) != format.layout.BlockAlign())
        return false;
      haveFmt = true;
    } else if (std::memcmp(c, "data", 4) == 0) {
      // A data chunk before any format chunk cannot be interpreted.
      if (!haveFmt) return false;
      std::size_t n = size < avail ? static_cast<std::size_t>(size) : avail;
      // Trimmed to whole frames: with a 4-byte block, 1003 available bytes give 1000.
      n -= n % static_cast<std::size_t>(format.BlockAlign());
      data.assign(all.begin() + static_cast<std::ptrdiff_t>(body),
                  all.begin() + static_cast<std::ptrdiff_t>(body + n));
      return true;
    }
    // An odd-sized chunk is followed by one pad byte: a 7-byte chunk whose body starts at 20 puts
    // the next chunk at 28.
    pos = body + static_cast<std::size_t>(size) + (size & 1);
  }
  return false;
}

}  // namespace kvaudio
