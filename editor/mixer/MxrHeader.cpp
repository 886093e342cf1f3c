/*
 * Reads a mixer file's header from its first 100 bytes by running the shared wave header walk over
 * a reader that serves only those bytes. It then turns the walk's verdict either into a message
 * and reason, or into a TMxrFormat and a data size trimmed to whole frames. CheckMxrLaneFormat
 * compares a lane's format with the output's and returns a code, which MxrLaneFormatMessage turns
 * into the text shown. MakeMxrNewFileHeader builds a PCM or EXTENSIBLE header for a new output
 * with its sizes already patched.
 */
#include "MxrHeader.h"

#include <cstring>
#include <string>

#include "WavHeaderWalk.h"
#include "WaveChunkWalk.h"

namespace {

// Shown both for the walk's own too-many-channels verdict and for an accepted EXTENSIBLE header
// with more than kMxrLanes channels.
const char* const kMhEightChans = "Only 8 Channels max are currently supported by Mixer !\n\rAborting...";
const char* const kMhInvalid = "Invalid File Format !";

// What a refused walk shows: the mixer's own texts where it has them, the editor's texts for
// the malformed headers the mixer never described and for a file that is no wave file at all,
// silence for layouts it does not take.
const char* MhRefusalText(const TWavHdrWalk& W) {
  switch (W.Result) {
    case TWavHdrResult::TooManyChannels:
      return kMhEightChans;
    case TWavHdrResult::NotRiff:
    case TWavHdrResult::ExtBits:
    case TWavHdrResult::ExtContainer:
    case TWavHdrResult::ExtValidAboveContainer:
    case TWavHdrResult::ZeroChannels:
    case TWavHdrResult::BadBlockAlign:
    case TWavHdrResult::ZeroSampleRate:
      return WavHdrHeadline(W.Result);
    case TWavHdrResult::Truncated:
    case TWavHdrResult::ChunkPastEnd:
    case TWavHdrResult::NoDataChunk:
    case TWavHdrResult::FactTooLong:
    case TWavHdrResult::HeaderTooLarge:
      // Before the format was read these refuse silently; looking for the data they do not.
      return W.Branch == TWavHdrBranch::None ? "" : kMhInvalid;
    // Any result not listed, accepted ones included, yields "", which the caller treats as a
    // silent refusal.
    default:
      return "";
  }
}

}  // namespace

TMxrHdrRead ReadMxrHeader(const std::uint8_t* Head, std::size_t HeadLen, std::uint64_t FileSize) {
  TMxrHdrRead r;
  // Both the bytes handed in and the file must reach 100 bytes, because the reader lambda below
  // copies from Head up to kMxrHeadBytes without looking at HeadLen.
  if (HeadLen < kMxrHeadBytes || FileSize < kMxrHeadBytes) {
    r.Message = kMhInvalid;
    r.Reason = "The file holds " + std::to_string(FileSize) + " bytes, fewer than the " +
               std::to_string(kMxrHeadBytes) + " the mixer reads its header from.";
    return r;
  }
  // Positions at or past 100 get 0 bytes, which the walk sees as the file ending there. Example:
  // pos 96 with n 8 copies 4 bytes.
  const TWavHdrWalk w =
      WalkWavHeader(FileSize, [Head](std::uint64_t pos, std::uint8_t* dst, std::size_t n) -> std::size_t {
        if (pos >= kMxrHeadBytes) return 0;
        const std::size_t k = n < kMxrHeadBytes - pos ? n : static_cast<std::size_t>(kMxrHeadBytes - pos);
        std::memcpy(dst, Head + pos, k);
        return k;
      });
  if (!w.Accepted()) {
    r.Message = MhRefusalText(w);
    if (*r.Message == '\0') return r;
    // The walk sees only the first 100 bytes: a data chunk it did not reach lies beyond them.
    const bool unreached = w.Result == TWavHdrResult::Truncated || w.Result == TWavHdrResult::ChunkPastEnd ||
                           w.Result == TWavHdrResult::NoDataChunk;
    r.Reason = unreached ? "No \"data\" chunk within the first " + std::to_string(kMxrHeadBytes) +
                               " bytes, where the mixer reads its header."
                         : WavHdrFound(w);
    return r;
  }
  const TWavFileHdr& h = w.Hdr;
  TMxrFormat& f = r.Fmt;
  // Checked before any field is copied, so this refusal leaves Fmt at its defaults.
  if (h.FormatTag == kWaveFormatExtensible && h.NumChannels > kMxrLanes) {
    r.Message = kMhEightChans;
    r.Reason = "The header names " + std::to_string(h.NumChannels) + " channels.";
    return r;
  }
  f.NumChn = h.NumChannels;
  f.SampleRate = h.SampleRate;
  f.AvgRate = h.AvgBytes;
  f.BlockAlign = static_cast<std::uint8_t>(h.BlockAlign);
  f.BitSample = static_cast<std::uint8_t>(h.BitsSample);
  f.FormatTag = h.FormatTag;
  f.RdType = h.ReadType;
  f.HdrSize = h.HdrSize;
  if (h.FormatTag == kWaveFormatExtensible) {
    f.CbSz = w.ExtHdr.CbSz;
    f.ChMask = w.ExtHdr.ChanMask;
    TExtensChansArray byBit;
    // The mask must name exactly NumChn speakers. Otherwise a default result comes back, with Ok
    // false and Message "", which refuses silently and without a Reason.
    if (BuildChanTable(f.ChMask, byBit) != f.NumChn) return TMxrHdrRead{};
    PackChanTable(byBit, f.ExtChanArray);
  }
  // Example: DataSize 1003 with BlockAlign 4 keeps 1000 bytes, which is 250 frames.
  r.DataSize = h.DataSize - h.DataSize % h.BlockAlign;  // whole frames only
  r.Ok = true;
  return r;
}

int CheckMxrLaneFormat(const TMxrFormat& Lane, const TMxrFormat& Out) {
  // Codes follow the order of the tests. For EXTENSIBLE, the mask is compared first (2) and then
  // rate, average rate, alignment and bits (3); NumChn is not compared on this path.
  if (Lane.FormatTag != Out.FormatTag) return 1;
  if (Out.FormatTag == kWaveFormatExtensible) {
    if (Lane.ChMask != Out.ChMask) return 2;
    if (Lane.SampleRate != Out.SampleRate || Lane.AvgRate != Out.AvgRate ||
        Lane.BlockAlign != Out.BlockAlign || Lane.BitSample != Out.BitSample)
      return 3;
    return 0;
  }
  // The tags agree here, so an unknown tag on both files yields 4 rather than 1.
  if (Out.FormatTag != kWaveFormatPcm) return 4;
  if (Lane.NumChn != Out.NumChn || Lane.SampleRate != Out.SampleRate || Lane.AvgRate != Out.AvgRate ||
      Lane.BlockAlign != Out.BlockAlign || Lane.BitSample != Out.BitSample)
    return 5;
  return 0;
}

// Code 0, and any code outside 1 to 5, gives "", so CheckMxrLaneFormat's result can be passed
// straight in.
const char* MxrLaneFormatMessage(int Code) {
  switch (Code) {
    case 1:
      return "Input file Format Tag does not match Output file Format Tag!!\n\r\n\rMixer does not support "
             "PCM to "
             "EXTENSIBLE or EXTENSIBLE to PCM\n\rFormat Tag conversion.\n\r\n\rYou must use the \"FILE -> "
             "Format "
             "Conversion\" menu choice to\n\rconvert ALL files to be mixed to the SAME Format Tag, PRIOR "
             "\n\rto "
             "mixing with Mixer.";
    case 2:
      return "Input File Channel Format Does Not Match Output File Channel Format !\n\rMixer does not "
             "support "
             "EXTENSIBLE CHANNEL FORMAT conversion.\n\r\n\rYou must use the \"FILE -> Format Conversion\" "
             "menu "
             "choice to\n\rconvert all files to be mixed to the SAME CHANNEL FORMAT,\n\rPRIOR to mixing with "
             "Mixer.";
    case 3:
      return "Input file Format does not match Output file Format!!\n\rMixer does not support EXTENSIBLE "
             "Format "
             "conversion\n\rYou must use the \"FILE -> Format Conversion\" menu choice to\n\rconvert all "
             "files to be "
             "mixed to the SAME Format,\n\rPRIOR to mixing with Mixer.";
    case 4:
      return "Invalid file format -- Unrecognized Format Tag!!\n\r\n\rAborting";
    case 5:
      return "Input file Format does not match Output file Format!!\n\rMixer does not support Format "
             "conversion\n\rYou must use the \"FILE -> Format Conversion\" menu choice to\n\rconvert all "
             "files to be "
             "mixed to the SAME Format,\n\rPRIOR to mixing with Mixer.";
    default:
      return "";
  }
}

std::vector<std::uint8_t> MakeMxrNewFileHeader(bool Extensible, std::uint16_t NumChn,
                                               std::uint32_t SampleRate, std::uint16_t Bits,
                                               std::uint32_t ChMask, std::uint32_t DataSize) {
  std::vector<std::uint8_t> hdr;
  if (Extensible) {
    const auto a = MakeExtHeader(NumChn, SampleRate, Bits, ChMask);
    hdr.assign(a.begin(), a.end());
  } else {
    const auto a = MakePcmHeader(NumChn, SampleRate, Bits);
    hdr.assign(a.begin(), a.end());
  }
  // The total passed is the header plus DataSize, and the header length goes along as well.
  // Example: a 44-byte PCM header with DataSize 1000 gives 1044.
  ApplySizePatch(hdr.data(), hdr.size(), std::uint64_t{hdr.size()} + DataSize,
                 static_cast<std::uint32_t>(hdr.size()));
  return hdr;
}
