#include "FileOpsSilence.h"

#include "SampleCodec.h"

namespace fileops {
namespace {

int SilBytes(TReadType Rt) { return Rt == M8 || Rt == S8 ? 1 : Rt == MC24 ? 3 : 2; }

// Every magnitude of the frame below (Strict) or at most T.
bool AllWithin(const std::uint8_t* Frame, const TSilenceParams& P, bool Strict) {
  const int b = SilBytes(P.ReadType);
  const int n = P.BlockAlign / b;
  const std::int64_t t = P.Threshold;
  for (int c = 0; c < n; ++c) {
    std::int64_t v = wave::LoadSample(Frame + c * b, b);
    if (v < 0) v = -v;
    if (Strict ? v >= t : v > t) return false;
  }
  return true;
}

}  // namespace

bool FrameBeginsSilence(const std::uint8_t* Frame, const TSilenceParams& P) {
  return AllWithin(Frame, P, P.ReadType != M8 && P.ReadType != S8);
}

bool FrameContinuesSilence(const std::uint8_t* Frame, const TSilenceParams& P) {
  return AllWithin(Frame, P, P.ReadType == MC16 || P.ReadType == MC24);
}

TScanOutcome ScanTracks(const std::uint8_t* Data, std::uint64_t Size, const TSilenceParams& P,
                        const TSegmentWriter& Write) {
  TScanOutcome out;
  const std::uint64_t ba = P.BlockAlign;
  if (ba == 0 || Size < P.HdrSize) return out;
  // Whole frames only: the last frame is the one that ends at or before Size.
  const std::uint64_t end = P.HdrSize + (Size - P.HdrSize) / ba * ba;
  const std::uint64_t lastFrame = end >= P.HdrSize + ba ? end - ba : P.HdrSize;
  auto moreThanOneLeft = [&](std::uint64_t pos) { return end - pos > ba; };

  std::uint64_t pos = P.HdrSize;
  std::uint64_t prevCut = P.HdrSize;
  std::uint64_t resume = P.HdrSize;
  auto offer = [&](std::uint64_t a, std::uint64_t b) {
    Write(a, b, out.Segments);
    ++out.Segments;
  };

  while (moreThanOneLeft(pos)) {
    const std::uint64_t s = pos;
    pos += ba;
    if (!FrameBeginsSilence(Data + s, P)) continue;
    bool ended = false;
    while (moreThanOneLeft(pos)) {
      const std::uint8_t* f = Data + pos;
      pos += ba;
      if (!FrameContinuesSilence(f, P)) {
        ended = true;
        break;
      }
    }
    if (!ended) {
      // The file ends inside this silence.
      if (out.Segments == 0) {
        out.NoSilence = true;
      } else if (P.ReadType == MC16 || P.ReadType == MC24) {
        const std::uint64_t m = (pos - s) / ba;
        offer(prevCut, s + (m + 1) / 2 * ba);
      } else {
        offer(prevCut, lastFrame);
      }
      return out;
    }
    const std::uint64_t n = (pos - ba - s) / ba;  // silent frames before the one that ended it
    if (n >= 1 && n - 1 >= P.MinFrames) {
      const std::uint64_t c = s + n / 2 * ba;
      offer(prevCut, c);
      prevCut = c;
      resume = pos;
    }
  }
  // Ends in sound: the rest from the previous cut, unless a second or less follows the
  // position the scan resumed at.
  if (out.Segments > 0) {
    const std::int64_t rest = static_cast<std::int64_t>(end) - static_cast<std::int64_t>(resume) -
                              static_cast<std::int64_t>(std::uint64_t{P.SampleRate} * ba);
    if (rest > static_cast<std::int64_t>(ba)) offer(prevCut, lastFrame);
  }
  return out;
}

}  // namespace fileops
