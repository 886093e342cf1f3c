/*
 * Sample-level editing on raw interleaved frames of BlockAlign bytes, one sample per channel in
 * the layout Rt. FillChannels writes a constant to chosen channels and SwapChannels exchanges two
 * channels. ApplyFade scales chosen channels along a straight gain ramp, computed by FadeGain, and
 * ApplyCrossfade blends two channels into each other and counts saturated stores. ModIndWindowFor
 * decides how many frames on each side of the cursor fit within 30 frames.
 */
#include "EditSamples.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace edit {

void BuildValueFrame(TReadType Rt, int Chans, std::int32_t V, std::uint8_t* Frame) {
  for (int c = 0; c < Chans; ++c) StoreChan(Frame, Rt, c, V);
}

void RepeatFrame(const std::uint8_t* Frame, std::size_t BlockAlign, std::uint64_t Count, std::uint8_t* Out) {
  // An empty count or a zero block align writes nothing.
  if (Count == 0 || BlockAlign == 0) return;
  std::memcpy(Out, Frame, BlockAlign);
  const std::uint64_t total = Count * BlockAlign;
  std::uint64_t done = BlockAlign;
  // Each pass copies the bytes already written, doubling the filled run until it reaches Count
  // frames. Example: 5 frames copy 1, then 2, then 2 more.
  while (done < total) {
    const std::uint64_t n = done < total - done ? done : total - done;
    std::memcpy(Out + done, Out, n);
    done += n;
  }
}

void FillChannels(std::uint8_t* Data, std::uint64_t Frames, std::size_t BlockAlign, TReadType Rt,
                  TChanSet Chans, std::int32_t V) {
  const int chans = static_cast<int>(BlockAlign) / SampleBytes(Rt);
  // One frame holding V in every channel is built once; only the chosen channels' bytes are copied
  // from it into each frame.
  std::array<std::uint8_t, 3 * kMaxExtChannels> value{};
  BuildValueFrame(Rt, chans, V, value.data());
  const std::size_t b = static_cast<std::size_t>(SampleBytes(Rt));
  for (std::uint64_t f = 0; f < Frames; ++f) {
    std::uint8_t* frame = Data + f * BlockAlign;
    for (int c = 0; c < chans; ++c)
      if (HasChan(Chans, c)) std::memcpy(frame + c * b, value.data() + c * b, b);
  }
}

void SwapChannels(std::uint8_t* Data, std::uint64_t Frames, std::size_t BlockAlign, TReadType Rt, int A,
                  int B) {
  const std::size_t b = static_cast<std::size_t>(SampleBytes(Rt));
  // Three bytes hold one sample of the widest layout.
  std::uint8_t tmp[3];
  for (std::uint64_t f = 0; f < Frames; ++f) {
    std::uint8_t* frame = Data + f * BlockAlign;
    std::memcpy(tmp, frame + A * b, b);
    std::memcpy(frame + A * b, frame + B * b, b);
    std::memcpy(frame + B * b, tmp, b);
  }
}

double FadeGain(double Reduct, std::uint64_t N, std::uint64_t R, bool FadeIn) {
  const double d = Reduct / 100.0;
  // Example: Reduct 100 and N 3 give g 0.25, so fading out R 1 gives 0.75 and R 3 gives 0.25,
  // while fading in R 1 gives 0.25.
  const double g = d * (1.0 / (static_cast<double>(N) + 1.0));
  const double h = 1.0 - d;
  const double gr = g * static_cast<double>(R);
  return FadeIn ? h + gr : 1.0 - gr;
}

void ApplyFade(std::uint8_t* Data, std::uint64_t Frames, const TFadeJob& Job) {
  ApplyFade(Data, Frames, Job, 0, Frames);
}

void ApplyFade(std::uint8_t* Data, std::uint64_t Frames, const TFadeJob& Job, std::uint64_t From,
               std::uint64_t To) {
  const bool ext = Job.Rt == MC16 || Job.Rt == MC24;
  const int chans = static_cast<int>(Job.BlockAlign) / SampleBytes(Job.Rt);
  // S16 right or both truncate; every other case rounds.
  const TRound mode = Job.Rt == S16 && HasChan(Job.Chans, 1) ? TRound::TowardZero : TRound::NearestEven;
  // Non-extensible layouts number frames from 1, so frame k takes R = k + 1; MC16 and MC24 take R
  // = k.
  const std::uint64_t first = ext ? 0 : 1;
  // FadeGain's terms, formed once.
  const double d = Job.Reduct / 100.0;
  // N is the whole Frames count, so a call over [From, To) follows the same ramp as the full
  // stretch.
  const double g = d * (1.0 / (static_cast<double>(Frames) + 1.0));
  const double h = 1.0 - d;
  for (std::uint64_t k = From; k < std::min(To, Frames); ++k) {
    const double gr = g * static_cast<double>(k + first);
    const double gain = Job.FadeIn ? h + gr : 1.0 - gr;
    std::uint8_t* frame = Data + k * Job.BlockAlign;
    for (int c = 0; c < chans; ++c) {
      if (!HasChan(Job.Chans, c)) continue;
      // The gain never exceeds 1, so the result always fits.
      StoreChan(frame, Job.Rt, c, static_cast<std::int32_t>(Scale(LoadChan(frame, Job.Rt, c), gain, mode)));
    }
  }
}

std::uint64_t ApplyCrossfade(std::uint8_t* Data, std::uint64_t Frames, std::size_t BlockAlign, TReadType Rt,
                             int A, int B) {
  // Example: 3 frames give step 0.25, so frame 1 keeps 0.75 of each channel and takes 0.25 of the
  // other, and frame 3 keeps 0.25 and takes 0.75.
  const double step = 1.0 / (static_cast<double>(Frames) + 1.0);
  // 8-bit stereo: only the fade-out copy's left product rounds to the nearest.
  const bool eightBit = Rt == S8;
  const TRound other = eightBit ? TRound::TowardZero : TRound::NearestEven;
  std::uint64_t clips = 0;
  for (std::uint64_t k = 1; k <= Frames; ++k) {
    const double l = static_cast<double>(k) * step;
    const double m = 1.0 - l;
    std::uint8_t* frame = Data + (k - 1) * BlockAlign;
    const std::int32_t a = LoadChan(frame, Rt, A), b = LoadChan(frame, Rt, B);
    const std::int64_t outA = Scale(a, m, TRound::NearestEven), outB = Scale(b, m, other);
    const std::int64_t inA = Scale(a, l, other), inB = Scale(b, l, other);
    // A ends as its fading copy plus B's rising copy, and B the reverse, so the channels trade
    // places over the stretch; each saturated store adds one clip.
    clips += StoreChanSaturated(frame, Rt, A, outA + inB) ? 1 : 0;
    clips += StoreChanSaturated(frame, Rt, B, outB + inA) ? 1 : 0;
  }
  return clips;
}

TModIndWindow ModIndWindowFor(std::int64_t CursorOffset, std::uint32_t HdrSize, std::size_t BlockAlign,
                              std::int64_t StreamSize) {
  // Thirty frames in bytes.
  const std::int64_t span = 30 * static_cast<std::int64_t>(BlockAlign);
  TModIndWindow w;
  // Example: BlockAlign 4, HdrSize 44, cursor 100 and stream 1000 give span 120; 100 - 120 is not
  // past 44, so Start is 0, and 220 lies before 1000, so Stop is 30 and Ok is true.
  const bool before = CursorOffset - span > static_cast<std::int64_t>(HdrSize);
  const bool after = CursorOffset + span < StreamSize;
  w.Ok = before || after;
  w.Start = before ? -30 : 0;
  w.Stop = after ? 30 : 0;
  return w;
}

}  // namespace edit
