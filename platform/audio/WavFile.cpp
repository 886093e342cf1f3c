#include "WavFile.h"

#include <cstring>

namespace kvaudio {

namespace {

void PutLE(std::vector<std::uint8_t>& v, std::uint32_t x, int bytes) {
  for (int b = 0; b < bytes; ++b) v.push_back(static_cast<std::uint8_t>((x >> (8 * b)) & 0xFF));
}
void PutId(std::vector<std::uint8_t>& v, const char* id) { v.insert(v.end(), id, id + 4); }

std::uint32_t GetLE(const std::uint8_t* p, int bytes) {
  std::uint32_t x = 0;
  for (int b = 0; b < bytes; ++b) x |= static_cast<std::uint32_t>(p[b]) << (8 * b);
  return x;
}

// The PCM sub-format GUID's bytes after its first two (the format tag).
const std::uint8_t kPcmGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

}  // namespace

WavWriter::~WavWriter() { Close(); }

bool WavWriter::Open(const std::string& path, const StreamFormat& format) {
  Close();
  FFile = std::fopen(path.c_str(), "wb");
  if (!FFile) return false;
  const SampleLayout& l = format.layout;
  const bool ext = l.channels > 2 || l.bits > 16;
  std::vector<std::uint8_t> h;
  PutId(h, "RIFF");
  PutLE(h, 0, 4);
  PutId(h, "WAVE");
  PutId(h, "fmt ");
  PutLE(h, ext ? 40 : 16, 4);
  PutLE(h, ext ? 0xFFFE : 1, 2);
  PutLE(h, static_cast<std::uint32_t>(l.channels), 2);
  PutLE(h, static_cast<std::uint32_t>(format.rate), 4);
  PutLE(h, static_cast<std::uint32_t>(format.rate * l.BlockAlign()), 4);
  PutLE(h, static_cast<std::uint32_t>(l.BlockAlign()), 2);
  PutLE(h, static_cast<std::uint32_t>(l.bits), 2);
  if (ext) {
    PutLE(h, 22, 2);
    PutLE(h, static_cast<std::uint32_t>(l.bits), 2);
    std::uint32_t mask = l.channelMask;
    if (mask == 0) {
      for (std::uint32_t s : SpeakersOf(l.channels, 0)) mask |= s;
    }
    PutLE(h, mask, 4);
    PutLE(h, 1, 2);
    h.insert(h.end(), kPcmGuidTail, kPcmGuidTail + 14);
  }
  PutId(h, "data");
  PutLE(h, 0, 4);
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
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>((r >> (8 * i)) & 0xFF);
  std::fseek(FFile, 4, SEEK_SET);
  std::fwrite(b, 1, 4, FFile);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>((d >> (8 * i)) & 0xFF);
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
    const std::uint64_t size = GetLE(c + 4, 4);
    const std::size_t body = pos + 8;
    const std::size_t avail = all.size() - body;
    if (std::memcmp(c, "fmt ", 4) == 0) {
      if (size < 16 || size > avail) return false;
      const std::uint8_t* p = all.data() + body;
      const std::uint32_t tag = GetLE(p, 2);
      format.layout.channels = static_cast<int>(GetLE(p + 2, 2));
      format.rate = static_cast<int>(GetLE(p + 4, 4));
      format.layout.bits = static_cast<int>(GetLE(p + 14, 2));
      format.layout.channelMask = 0;
      if (tag == 0xFFFE) {
        if (size < 40 || GetLE(p + 24, 2) != 1 || std::memcmp(p + 26, kPcmGuidTail, 14) != 0) return false;
        format.layout.channelMask = GetLE(p + 20, 4);
      } else if (tag != 1) {
        return false;
      }
      if (!IsSupportedLayout(format.layout) || format.rate <= 0 ||
          static_cast<int>(GetLE(p + 12, 2)) != format.layout.BlockAlign())
        return false;
      haveFmt = true;
    } else if (std::memcmp(c, "data", 4) == 0) {
      if (!haveFmt) return false;
      std::size_t n = size < avail ? static_cast<std::size_t>(size) : avail;
      n -= n % static_cast<std::size_t>(format.BlockAlign());
      data.assign(all.begin() + static_cast<std::ptrdiff_t>(body),
                  all.begin() + static_cast<std::ptrdiff_t>(body + n));
      return true;
    }
    pos = body + static_cast<std::size_t>(size) + (size & 1);
  }
  return false;
}

}  // namespace kvaudio
