/*
 * Builds and patches the two wave header layouts the editor writes, and derives what a parsed
 * header implies: the layout code, the playing time and the channel tables of an EXTENSIBLE file.
 * MakePcmHeader and MakeExtHeader share one writer for the RIFF and "fmt " fields and leave both
 * size fields at zero. ApplySizePatch or ApplySizePatchToFile fill those sizes in once the whole
 * file's size is known. BuildChanTable lays a channel mask out by speaker bit, and PackChanTable
 * then closes the gaps so the entries follow frame order.
 */
#include "WavFormat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

const std::array<TSpeakerName, kMaxExtChannels> kSpeakerTable = {{
    {"Front Left", "FL"},
    {"Front Right", "FR"},
    {"Front Center", "FC"},
    {"Low Freq. Subwoofer", "LFS"},
    {"Back Left", "BL"},
    {"Back Right", "BR"},
    {"Front Left of Center", "FLC"},
    {"Front Right of Center", "FRC"},
    {"Back Center", "BC"},
    {"Side Left", "SL"},
    {"Side Right", "SR"},
    {"Top Center", "TC"},
    {"Top Front Left", "TFL"},
    {"Top Front Center", "TFC"},
    {"Top Front Right", "TFR"},
    {"Top Back Left", "TBL"},
    {"Top Back Center", "TBC"},
    {"Top Back Right", "TBR"},
}};

const std::array<Byte, 16> kPcmSubFormatGuid = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Example: mask 0x13 sets bits 0, 1 and 4, so entries 0, 1 and 4 get Front Left, Front Right and
// Back Left with ChanEnum 1, 2 and 5. Every other entry is reset to empty, and 3 is returned.
int BuildChanTable(Cardinal ChanMask, TExtensChansArray& Table) {
  int count = 0;
  for (int k = 0; k < kMaxExtChannels; ++k) {
    Table[k] = TExtensChans{};
    if (ChanMask & (Cardinal{1} << k)) {
      Table[k].ChanEnum = static_cast<Byte>(k + 1);
      Table[k].ChanTxt = kSpeakerTable[k].ChanTxt;
      Table[k].ShrtTxt = kSpeakerTable[k].ShrtTxt;
      ++count;
    }
  }
  return count;
}

// Continuing the example, the entries at 0, 1 and 4 land at 0, 1 and 2, entries 3 to 17 are empty,
// and 3 is returned.
int PackChanTable(const TExtensChansArray& ByBit, TExtensChansArray& Packed) {
  TExtensChansArray out{};
  int n = 0;
  for (const TExtensChans& e : ByBit)
    if (e.ChanEnum != 0) out[n++] = e;
  Packed = out;  // through a copy: ByBit and Packed may be the same table
  return n;
}

// Out is written only on success. PCM accepts just mono or stereo at 8 or 16 bits, so PCM at 24
// bits or with 3 channels gives false.
bool ReadTypeFor(Word FormatTag, Word NumChannels, Word BitsSample, TReadType& Out) {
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
  // For EXTENSIBLE the layout is chosen by sample width alone, for any channel count from 1 to 18.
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

TDuration ComputeDuration(Cardinal DataSize, Word BlockAlign, Cardinal SampleRate) {
  TDuration d;
  if (BlockAlign == 0 || SampleRate == 0) return d;
  // h is the time in hundredths of a second, truncated. Example: 176,400 bytes at block align 4
  // and 44,100 Hz are 44,100 frames, so h = 100, which is 0 min, 1 s and 0 hundredths. Likewise h
  // = 12,345 splits into 2 min, 3 s and 45 hundredths.
  const double h = std::trunc(static_cast<double>(DataSize) / BlockAlign * 100.0 / SampleRate);
  const Int64 hi = static_cast<Int64>(h);
  d.Mins = static_cast<Integer>(hi / 6000);
  d.Secs = static_cast<Integer>((hi % 6000) / 100);
  d.Tens = static_cast<Integer>(hi % 100);
  return d;
}

namespace {

void WfPutId(Byte* p, const char* id) { std::memcpy(p, id, 4); }

// Bytes per second is block align times rate in 32 bits, e.g. 4 x 44,100 = 176,400. The RIFF size
// stays 0, and each caller writes its own "fmt " chunk size at offset 16.
void WfPutFmtCommon(Byte* h, Word tag, Word channels, Cardinal rate, Word blockAlign, Word bits) {
  WfPutId(h + 0, "RIFF");
  PutLE32(h + 4, 0);
  WfPutId(h + 8, "WAVE");
  WfPutId(h + 12, "fmt ");
  PutLE16(h + kHdrOffFormatTag, tag);
  PutLE16(h + kHdrOffChannels, channels);
  PutLE32(h + kHdrOffSampleRate, rate);
  PutLE32(h + kHdrOffAvgBytes, Cardinal{blockAlign} * rate);
  PutLE16(h + kHdrOffBlockAlign, blockAlign);
  PutLE16(h + kHdrOffBitsSample, bits);
}

}  // namespace

std::array<Byte, kPcmHdrSize> MakePcmHeader(Word NumChannels, Cardinal SampleRate, Word BitsSample) {
  std::array<Byte, kPcmHdrSize> h{};
  // Example: 2 channels of 16 bits give block align 4. The zero-initialized array leaves every
  // field not written here at 0.
  const Word blockAlign = static_cast<Word>(NumChannels * BitsSample / 8);
  WfPutFmtCommon(h.data(), kWaveFormatPcm, NumChannels, SampleRate, blockAlign, BitsSample);
  PutLE32(h.data() + 16, 16);
  WfPutId(h.data() + 36, "data");
  PutLE32(h.data() + kHdrOffPcmDataSize, 0);
  return h;
}

std::array<Byte, kExtHdrSize> MakeExtHeader(Word NumChannels, Cardinal SampleRate, Word BitsSample,
                                            Cardinal ChanMask, Word ValidBits) {
  std::array<Byte, kExtHdrSize> h{};
  // A "fmt " size of 40 covers offsets 20 to 59, with cbSize 22 at 36. The "fact" chunk then takes
  // 60 to 71 and "data" takes 72 to 79, for 80 bytes in all.
  const Word blockAlign = static_cast<Word>(BitsSample / 8 * NumChannels);
  WfPutFmtCommon(h.data(), kWaveFormatExtensible, NumChannels, SampleRate, blockAlign, BitsSample);
  PutLE32(h.data() + 16, 40);
  PutLE16(h.data() + 36, 22);
  PutLE16(h.data() + kHdrOffValidBits, ValidBits ? ValidBits : BitsSample);
  PutLE32(h.data() + kHdrOffChanMask, ChanMask);
  std::memcpy(h.data() + 44, kPcmSubFormatGuid.data(), 16);
  WfPutId(h.data() + 60, "fact");
  PutLE32(h.data() + 64, 4);
  PutLE32(h.data() + kHdrOffExtFactCount, 0);
  WfPutId(h.data() + 72, "data");
  PutLE32(h.data() + kHdrOffExtDataSize, 0);
  return h;
}

bool ApplySizePatch(Byte* Bytes, std::size_t Available, std::uint64_t TotalSize, Cardinal HdrSize) {
  // HdrSize of at least 12 keeps the data-size slot at HdrSize - 4 clear of the RIFF size at 4 to
  // 7. HdrSize <= TotalSize keeps both subtractions from wrapping. Since total - HdrSize is no
  // larger than total - 8, one 32-bit test covers both sizes.
  if (HdrSize < 12 || HdrSize > Available || HdrSize > TotalSize) return false;
  if (TotalSize - 8 > 0xFFFFFFFFull) return false;
  // Example: a 44-byte header in a 1,000,044-byte file gives a RIFF size of 1,000,036 and a data
  // size of 1,000,000.
  PutLE32(Bytes + kHdrOffRiffSize, static_cast<Cardinal>(TotalSize - 8));
  PutLE32(Bytes + HdrSize - 4, static_cast<Cardinal>(TotalSize - HdrSize));
  return true;
}

bool ApplySizePatchToFile(const String& FileName, Cardinal HdrSize) {
  const int fd = ::open(FileName.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = false;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size >= 0) {
    const std::uint64_t total = static_cast<std::uint64_t>(st.st_size);
    Byte riff[4], data[4];
    // Same checks as ApplySizePatch, with the size on disk as the total. Only the two 4-byte
    // fields are written, and nothing is read back.
    if (HdrSize >= 12 && HdrSize <= total && total - 8 <= 0xFFFFFFFFull) {
      PutLE32(riff, static_cast<Cardinal>(total - 8));
      PutLE32(data, static_cast<Cardinal>(total - HdrSize));
      // The data size is written only after the RIFF size write has completed.
      ok = ::pwrite(fd, riff, 4, kHdrOffRiffSize) == 4 &&
           ::pwrite(fd, data, 4, static_cast<off_t>(HdrSize) - 4) == 4;
    }
  }
  // A failing close also reports false, even when both writes succeeded.
  if (::close(fd) != 0) ok = false;
  return ok;
}
