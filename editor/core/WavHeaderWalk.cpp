#include "WavHeaderWalk.h"

#include <cstdio>
#include <string>

const TWavHdrHints kPcmHdrHints = {"Edit Window", "Left Channel Sample Value", "Right Channel Sample Value"};
const TWavHdrHints kExtHdrHints = {"Extensible file - Right Click to Change Channels",
                                   "Top Trace Sample Value\n\rClick to Change Channels",
                                   "Bottom Trace Sample Value\n\rClick to Change Channels"};

const char* WavHdrMessage(TWavHdrResult Result) {
  static const char* const kBits =
      "Kelvara2 only supports Extensible formats of\n\rtrue 16 or 24 bits per sample!";
  switch (Result) {
    case TWavHdrResult::Accepted:
    case TWavHdrResult::OpenFailed:
    case TWavHdrResult::PcmLayout:
      return "";
    case TWavHdrResult::NotRiff:
      return "Invalid File Format !";
    case TWavHdrResult::Truncated:
      return "Invalid File Format !\n\rThe file ends inside its header.";
    case TWavHdrResult::NoFmtChunk:
      return "Invalid File Format !\n\rNo \"fmt \" chunk found.";
    case TWavHdrResult::ChunkPastEnd:
      return "Invalid File Format !\n\rA chunk runs past the end of the file.";
    case TWavHdrResult::FmtTooLong:
      return "Invalid File Format !\n\rThe \"fmt \" chunk is too long.";
    case TWavHdrResult::FmtTooShort:
      return "Invalid File Format !\n\rThe \"fmt \" chunk is too short.";
    case TWavHdrResult::UnknownFormatTag:
      return "Kelvara2 only supports PCM or Extensible wave formats!";
    case TWavHdrResult::ExtBits:
    case TWavHdrResult::ExtContainer:
    case TWavHdrResult::ExtValidAboveContainer:
      return kBits;
    case TWavHdrResult::ZeroChannels:
      return "Invalid File Format !\n\rThe header names no channels.";
    case TWavHdrResult::TooManyChannels:
      return "Kelvara2 only supports Extensible files of up to 18 channels!";
    case TWavHdrResult::BadBlockAlign:
      return "Invalid File Format !\n\rThe block align does not match the channels and bits.";
    case TWavHdrResult::ZeroSampleRate:
      return "Invalid File Format !\n\rThe sample rate is 0.";
    case TWavHdrResult::FactTooLong:
      return "Invalid File Format !\n\rThe \"fact\" chunk is too long.";
    case TWavHdrResult::NoDataChunk:
      return "Invalid File Format !\n\rNo \"data\" chunk found.";
    case TWavHdrResult::HeaderTooLarge:
      return "Invalid File Format !\n\rThe header is too large for a wave file.";
  }
  return "";
}

String FormatDurationPanel(const TDuration& D) {
  char buf[64];
  std::snprintf(buf, sizeof buf, " Dur: %02d:%02d.%02d", static_cast<int>(D.Mins), static_cast<int>(D.Secs),
                static_cast<int>(D.Tens));
  return buf;
}

namespace {

void HwSet(TWavHdrPanels& P, int i, String text) {
  P.Text[static_cast<std::size_t>(i)] = std::move(text);
  P.Set[static_cast<std::size_t>(i)] = true;
}

}  // namespace

TWavHdrPanels WavHdrStatusPanels(const TWavHdrWalk& Walk) {
  TWavHdrPanels p;
  if (Walk.Result == TWavHdrResult::OpenFailed) return p;
  HwSet(p, 2, std::to_string(Walk.StreamSize) + " bytes");
  const TWavFileHdr& h = Walk.Hdr;
  if (Walk.Branch == TWavHdrBranch::Pcm) {
    HwSet(p, 4, "PCM");
    if (h.NumChannels == 1) HwSet(p, 7, "Mono  ");
    if (h.NumChannels == 2) HwSet(p, 7, "Stereo");
  } else if (Walk.Branch == TWavHdrBranch::Extensible) {
    HwSet(p, 4, "EXTENS");
    HwSet(p, 7, std::to_string(h.NumChannels) + " ch");
  } else {
    return p;
  }
  HwSet(p, 5, std::to_string(h.SampleRate) + " hz");
  HwSet(p, 6, std::to_string(h.BitsSample) + " bits");
  // The valid bits replace the container's once they are read and pass the bit test.
  const bool validRead = Walk.Branch == TWavHdrBranch::Extensible &&
                         Walk.Result != TWavHdrResult::FmtTooShort && Walk.Result != TWavHdrResult::ExtBits;
  if (validRead && h.BitsSample != Walk.ExtHdr.ValidBitsSample)
    HwSet(p, 6, std::to_string(Walk.ExtHdr.ValidBitsSample) + " bits");
  if (Walk.Accepted()) {
    HwSet(p, 1, std::to_string(h.DataSize / h.BlockAlign) + " smpl");
    HwSet(p, 8, FormatDurationPanel(h.Duration));
  }
  return p;
}
