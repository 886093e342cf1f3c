/*
 * Wave header helpers: a read type for a format, channel count and bit depth, a duration from the
 * data size, and the building and later size patching of written headers. MakePcmHeader and
 * MakeExtHeader leave the RIFF and data sizes at zero; once the total length is known,
 * ApplySizePatch on a buffer or ApplySizePatchToFile on the file writes both from that length and
 * the header size.
 */
#include "WaveHeader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

const std::array<std::uint8_t, 16> kPcmSubFormatGuid = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                        0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// PCM accepts only 1 or 2 channels of 8 or 16 bits; EXTENSIBLE accepts 1 to kMaxExtChannels
// channels of 16 or 24 bits. Out is left untouched when it returns false.
bool ReadTypeFor(std::uint16_t FormatTag, std::uint16_t NumChannels, std::uint16_t BitsSample,
                 TReadType& Out) {
  if (FormatTag == kWaveFormatPcm) {
    if (NumChannels == 1 && BitsSample == 8)
      Out = M8;
    else if (NumChannels == 2 && BitsSample == 8)
      Out = S8;
    else if (NumChannels == 1 && BitsSample == 16)
      Out = M16;
    else if (NumChannels == 2 && BitsSample == 16)
      Out = S16;
    else
      return false;
    return true;
  }
  if (FormatTag == kWaveFormatExtensible && NumChannels >= 1 && NumChannels <= kMaxExtChannels) {
    if (BitsSample == 16)
      Out = MC16;
    else if (BitsSample == 24)
      Out = MC24;
    else
      return false;
    return true;
  }
  return false;
}

TDuration ComputeDuration(std::uint32_t DataSize, std::uint16_t BlockAlign, std::uint32_t SampleRate) {
  TDuration d;
  // A zero block align or rate gives the default duration rather than a division by zero.
  if (BlockAlign == 0 || SampleRate == 0) return d;
  // Hundredths of a second, truncated. Example: 441000 bytes, block align 4, rate 44100 give
  // 110250 frames and 250 hundredths, that is 0 min, 2 s, 50.
  const double h = std::trunc(static_cast<double>(DataSize) / BlockAlign * 100.0 / SampleRate);
  const std::int64_t hi = static_cast<std::int64_t>(h);
  d.Mins = static_cast<std::int32_t>(hi / 6000);
  d.Secs = static_cast<std::int32_t>((hi % 6000) / 100);
  d.Tens = static_cast<std::int32_t>(hi % 100);
  return d;
}

namespace {

void WhPutId(std::uint8_t* p, const char* id) { std::memcpy(p, id, 4); }

void WhPutFmtCommon(std::uint8_t* h, std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                    std::uint16_t blockAlign, std::uint16_t bits) {
  WhPutId(h + 0, "RIFF");
  wave::StoreLE32(h + 4, 0);
  WhPutId(h + 8, "WAVE");
  WhPutId(h + 12, "fmt ");
  wave::StoreLE16(h + kHdrOffFormatTag, tag);
  wave::StoreLE16(h + kHdrOffChannels, channels);
  wave::StoreLE32(h + kHdrOffSampleRate, rate);
  // The average byte rate is block align times sample rate, e.g. 4 * 44100 = 176400.
  wave::StoreLE32(h + kHdrOffAvgBytes, std::uint32_t{blockAlign} * rate);
  wave::StoreLE16(h + kHdrOffBlockAlign, blockAlign);
  wave::StoreLE16(h + kHdrOffBitsSample, bits);
}

}  // namespace

std::array<std::uint8_t, kPcmHdrSize> MakePcmHeader(std::uint16_t NumChannels, std::uint32_t SampleRate,
                                                    std::uint16_t BitsSample) {
  std::array<std::uint8_t, kPcmHdrSize> h{};
  // Channels times bits, then divided by 8: 2 channels of 16 bits give 4.
  const auto blockAlign = static_cast<std::uint16_t>(NumChannels * BitsSample / 8);
  WhPutFmtCommon(h.data(), kWaveFormatPcm, NumChannels, SampleRate, blockAlign, BitsSample);
  // The "fmt " body size of a plain PCM format.
  wave::StoreLE32(h.data() + 16, 16);
  WhPutId(h.data() + 36, "data");
  wave::StoreLE32(h.data() + kHdrOffPcmDataSize, 0);
  return h;
}

std::array<std::uint8_t, kExtHdrSize> MakeExtHeader(std::uint16_t NumChannels, std::uint32_t SampleRate,
                                                    std::uint16_t BitsSample, std::uint32_t ChanMask,
                                                    std::uint16_t ValidBits) {
  std::array<std::uint8_t, kExtHdrSize> h{};
  const auto blockAlign = static_cast<std::uint16_t>(BitsSample / 8 * NumChannels);
  WhPutFmtCommon(h.data(), kWaveFormatExtensible, NumChannels, SampleRate, blockAlign, BitsSample);
  wave::StoreLE32(h.data() + 16, 40);
  wave::StoreLE16(h.data() + 36, 22);
  // A ValidBits of 0 means all container bits are valid.
  wave::StoreLE16(h.data() + kHdrOffValidBits, ValidBits ? ValidBits : BitsSample);
  wave::StoreLE32(h.data() + kHdrOffChanMask, ChanMask);
  // The 16-byte sub-format constant goes at body byte 28 of the 40-byte fmt body.
  std::memcpy(h.data() + 44, kPcmSubFormatGuid.data(), 16);
  // A "fact" chunk with a 4-byte body whose sample count starts at zero, then "data".
  WhPutId(h.data() + 60, "fact");
  wave::StoreLE32(h.data() + 64, 4);
  wave::StoreLE32(h.data() + kHdrOffExtFactCount, 0);
  WhPutId(h.data() + 72, "data");
  wave::StoreLE32(h.data() + kHdrOffExtDataSize, 0);
  return h;
}

bool ApplySizePatch(std::uint8_t* Bytes, std::size_t Available, std::uint64_t TotalSize,
                    std::uint32_t HdrSize) {
  // HdrSize must cover at least the 12-byte RIFF header and lie within both the buffer and the
  // total, since the data size is written into the header's last 4 bytes.
  if (HdrSize < 12 || HdrSize > Available || HdrSize > TotalSize) return false;
  if (TotalSize - 8 > 0xFFFFFFFFull) return false;
  wave::StoreLE32(Bytes + kHdrOffRiffSize, static_cast<std::uint32_t>(TotalSize - 8));
  // Example: TotalSize 1044 and HdrSize 44 write a RIFF size of 1036 and a data size of 1000.
  wave::StoreLE32(Bytes + HdrSize - 4, static_cast<std::uint32_t>(TotalSize - HdrSize));
  return true;
}

bool ApplySizePatchToFile(const std::string& FileName, std::uint32_t HdrSize) {
  const int fd = ::open(FileName.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = false;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size >= 0) {
    const std::uint64_t total = static_cast<std::uint64_t>(st.st_size);
    std::uint8_t riff[4], data[4];
    // The same checks as ApplySizePatch, using the file's length from fstat; when they fail
    // nothing is written and false is returned.
    if (HdrSize >= 12 && HdrSize <= total && total - 8 <= 0xFFFFFFFFull) {
      wave::StoreLE32(riff, static_cast<std::uint32_t>(total - 8));
      wave::StoreLE32(data, static_cast<std::uint32_t>(total - HdrSize));
      ok = ::pwrite(fd, riff, 4, kHdrOffRiffSize) == 4 &&
           ::pwrite(fd, data, 4, static_cast<off_t>(HdrSize) - 4) == 4;
    }
  }
  // A failed close also counts as a failed patch.
  if (::close(fd) != 0) ok = false;
  return ok;
}
