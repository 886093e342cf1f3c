/*
 * Turns the outcome of the shared header walk into the merge and combine results and their
 * messages, and copies the walk's fields into a TFileOpsHdr. The Read functions walk a file by
 * path, while the From functions only map a walk already made, and every one of them resets Out
 * first, so any refusal leaves it zeroed. The two rewrite functions patch a copied header at the
 * "fmt " and "fact" offsets the walk recorded, not at fixed positions.
 */
#include "FileOpsWalk.h"

namespace fileops {
namespace {

void FillFrom(const TWavHdrWalk& W, TFileOpsHdr& Out) {
  // Fields the walk does not supply stay at their defaults; DataStart is the walk's header size,
  // the first data byte.
  Out = TFileOpsHdr{};
  Out.FormatTag = W.Hdr.FormatTag;
  Out.NumChannels = W.Hdr.NumChannels;
  Out.SampleRate = W.Hdr.SampleRate;
  Out.BlockAlign = W.Hdr.BlockAlign;
  Out.BitsSample = W.Hdr.BitsSample;
  Out.ValidBits = W.ExtHdr.ValidBitsSample;
  Out.ChanMask = W.ExtHdr.ChanMask;
  Out.ReadType = W.Hdr.ReadType;
  Out.DataStart = W.Hdr.HdrSize;
  Out.DataLen = W.Hdr.DataSize;
  Out.FileSize = W.StreamSize;
  Out.FmtPos = W.FmtChunkPos;
  Out.FactPos = W.FactChunkPos;
}

}  // namespace

TMergeHdr ReadMergeHeader(const std::string& Path, TFileOpsHdr& Out) {
  return MergeHeaderFrom(WalkWavHeaderFile(Path), Out);
}

TMergeHdr MergeHeaderFrom(const TWavHdrWalk& w, TFileOpsHdr& Out) {
  Out = TFileOpsHdr{};
  switch (w.Result) {
    case TWavHdrResult::OpenFailed:
      return TMergeHdr::OpenFailed;
    case TWavHdrResult::NotRiff:
      return TMergeHdr::NotRiff;
    default:
      break;
  }
  // The form type is checked only when it is exactly four characters, after open and RIFF
  // failures, so a shorter one falls through to the result switch.
  if (w.AudioDataType.size() == 4 && w.AudioDataType != "WAVE") return TMergeHdr::NotWave;
  switch (w.Result) {
    case TWavHdrResult::Accepted:
      FillFrom(w, Out);
      return TMergeHdr::Ok;
    case TWavHdrResult::ExtBits:
      return TMergeHdr::ExtBits;
    // Formats the editor does not hold carry no fields: the compatibility check refuses them.
    case TWavHdrResult::UnknownFormatTag:
    // These return Ok with Out all zero, so FormatTag 0 marks them.
    case TWavHdrResult::PcmLayout:
      return TMergeHdr::Ok;
    default:
      return TMergeHdr::Invalid;
  }
}

const char* MergeHdrMessage(TMergeHdr R) {
  switch (R) {
    case TMergeHdr::Ok:
      return "";
    case TMergeHdr::OpenFailed:
      return "File Does Not Exist !";
    case TMergeHdr::NotWave:
      return "Invalid Merge File Format 2!";
    case TMergeHdr::ExtBits:
      return "Kelvara2 only supports Extensible formats of\n\rtrue 16 or 24 bits per sample!";
    case TMergeHdr::NotRiff:
    // Both share the generic invalid-format text below.
    case TMergeHdr::Invalid:
      break;
  }
  return "Invalid Merge File Format !";
}

TCombineHdr ReadCombineHeader(const std::string& Path, TFileOpsHdr& Out) {
  return CombineHeaderFrom(WalkWavHeaderFile(Path), Out);
}

TCombineHdr CombineHeaderFrom(const TWavHdrWalk& w, TFileOpsHdr& Out) {
  Out = TFileOpsHdr{};
  // OpenFailed stays its own result, yet its message is the same as Invalid's, naming the path.
  if (w.Result == TWavHdrResult::OpenFailed) return TCombineHdr::OpenFailed;
  if (w.Result == TWavHdrResult::ExtBits) return TCombineHdr::ExtBits;
  // Only an accepted EXTENSIBLE header is filled in; any other accepted format is Invalid.
  if (!w.Accepted() || w.Hdr.FormatTag != kWaveFormatExtensible) return TCombineHdr::Invalid;
  FillFrom(w, Out);
  return TCombineHdr::Ok;
}

std::string CombineHdrMessage(TCombineHdr R, const std::string& Path) {
  switch (R) {
    case TCombineHdr::Ok:
      return "";
    case TCombineHdr::ExtBits:
      return "Kelvara2 only supports Extensible formats of\n\rtrue 16 or 24 bits per sample!";
    case TCombineHdr::OpenFailed:
    case TCombineHdr::Invalid:
      break;
  }
  return "Aborting - Invalid File Format in File... \n\r" + Path;
}

int SpeakerIndex(std::uint32_t ChanMask) {
  // Mask 0x6 gives 1: the lowest set bit wins, and bits above 17 are ignored.
  for (int k = 0; k < kMaxExtChannels; ++k)
    if (ChanMask & (1u << k)) return k;
  return -1;
}

bool RewriteChannelFields(std::uint8_t* Hdr, std::uint32_t HdrSize, std::uint64_t FmtPos,
                          std::uint16_t Channels, std::uint32_t ByteRate, std::uint16_t BlockAlign,
                          std::uint32_t ChanMask) {
  // body skips the 8-byte chunk id and size; channels, byte rate and block align lie at 2, 8 and
  // 12 within it, the mask at 20.
  const std::uint64_t body = FmtPos + 8;
  // The format tag is read only when the full 24-byte extensible body fits, and only then is the
  // mask written.
  const bool ext = body + 24 <= HdrSize && GetLE16(Hdr + body) == kWaveFormatExtensible;
  if (FmtPos == 0 || body + 16 > HdrSize) return false;
  PutLE16(Hdr + body + 2, Channels);
  PutLE32(Hdr + body + 8, ByteRate);
  PutLE16(Hdr + body + 12, BlockAlign);
  if (ext) PutLE32(Hdr + body + 20, ChanMask);
  return true;
}

void RewriteFactCount(std::uint8_t* Hdr, std::uint32_t HdrSize, std::uint64_t FactPos, std::uint32_t Frames) {
  // Needs a whole 12-byte chunk inside the header and a declared size of at least 4 before the
  // count at offset 8 is written.
  if (FactPos == 0 || FactPos + 12 > HdrSize || GetLE32(Hdr + FactPos + 4) < 4) return;
  PutLE32(Hdr + FactPos + 8, Frames);
}

}  // namespace fileops
