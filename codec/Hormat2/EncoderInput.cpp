/*
 * Reads a wave header through WalkWavHeader and turns it into the WavLayout the encoder uses, or
 * into a short reason for refusing it.
 */
#include "EncoderInput.h"

#include <climits>

namespace hormat2 {

namespace {

const char* RefusalReason(TWavHdrResult r) {
  // Truncated and ChunkPastEnd share one reason, and any result not listed gets the generic layout
  // reason.
  switch (r) {
    case TWavHdrResult::NotRiff:
      return "not a wave file";
    case TWavHdrResult::Truncated:
    case TWavHdrResult::ChunkPastEnd:
      return "the file ends inside its header";
    case TWavHdrResult::NoFmtChunk:
      return "no format chunk";
    case TWavHdrResult::NoDataChunk:
      return "no sample data";
    case TWavHdrResult::UnknownFormatTag:
      return "not PCM sample data";
    default:
      return "a sample layout that can not be encoded";
  }
}

}  // namespace

bool ReadWavLayout(std::uint64_t fileSize, const TWavReadAt& readAt, WavLayout& out, std::string& why) {
  // Resetting out first leaves every field at its default after a refusal.
  out = WavLayout{};
  const TWavHdrWalk walk = WalkWavHeader(fileSize, readAt);
  if (!walk.Accepted()) return why = RefusalReason(walk.Result), false;
  const TWavFileHdr& h = walk.Hdr;
  // The encoder takes its input rate as an int.
  if (h.SampleRate > static_cast<std::uint32_t>(INT_MAX))
    return why = "a sample rate that can not be encoded", false;
  out.Channels = h.NumChannels;
  out.Rate = static_cast<int>(h.SampleRate);
  out.Bits = h.BitsSample;
  // Only an extensible header carries a channel mask; any other header gives 0.
  out.Mask = walk.Branch == TWavHdrBranch::Extensible ? walk.ExtHdr.ChanMask : 0;
  out.DataOffset = h.HdrSize;
  // Integer division counts whole frames only, so the bytes of a final incomplete block are left
  // out.
  out.Frames = h.DataSize / static_cast<std::uint64_t>(out.BlockAlign());
  return true;
}

int NearestMp3Rate(std::uint32_t rate) {
  static constexpr int kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
  // Distances in 64 bits: a header's rate may be any 32-bit value.
  auto distance = [rate](int r) {
    // A header rate of 4000000000 would overflow an int difference, but in 64 bits it simply lies
    // nearest 48000.
    const std::int64_t d = std::int64_t{r} - std::int64_t{rate};
    return d < 0 ? -d : d;
  };
  int best = kRates[0];
  for (int r : kRates)
    if (distance(r) < distance(best)) best = r;
  return best;
}

}  // namespace hormat2
