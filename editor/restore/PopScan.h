// The pop detector of the automatic and manual pop filters, over the 16-bit PCM frames of a
// working stream held in memory: twelve high bands of a 32-point spectrum sliding one frame at
// a time against their running average; a burst of band violations between the minimum and
// maximum width is a pop. The scan never reads past the data: a file under 96 frames, or a
// trigger whose 63 following windows would pass the end, ends that channel's pass.
#pragma once
#include <cstdint>
#include <functional>

struct TPopParams {
  double ThreshHold = 4.0;  // amplitude threshold multiplier (dialog position / 10)
  int OverCntThr = 6;       // bands over the average that trigger
  int MaxWidth = 20;
  int MinWidth = 5;
  int BandFail = 5;  // bands over the average that flag a window of the burst
};

// Band b's factor of the threshold: band b is FFT bin b + 2.
extern const double kPopBandFactor[12];

// The frames the scan and the repairs work on: Data holds the whole stream (header first),
// Size its bytes; frames of BlockAlign bytes (2 mono, 4 stereo) start at HdrSize.
struct TPopFrames {
  std::uint8_t* Data = nullptr;
  std::int64_t Size = 0;
  std::int64_t HdrSize = 0;
  int BlockAlign = 2;
  // The end of the last whole frame.
  std::int64_t DataEnd() const {
    return Size <= HdrSize ? HdrSize : HdrSize + (Size - HdrSize) / BlockAlign * BlockAlign;
  }
  std::int16_t Sample(std::int64_t Offset, int Chan) const;
  void SetSample(std::int64_t Offset, int Chan, std::int16_t Value) const;
};

class TPopScanner {
 public:
  TPopScanner(const TPopParams& Params, const TPopFrames& Frames, bool Stereo);

  // A pass begins (Chan 0 left or only, 1 right).
  std::function<void(int Chan)> OnPass;
  // A pop: PopStart is the last clean frame before it, PopEnd the first clean frame after it
  // (byte offsets).
  std::function<void(std::uint32_t PopStart, std::uint32_t PopEnd, int Chan)> OnPop;
  // A progress point with the frame number; true stops the whole run.
  std::function<bool(std::int32_t Smp)> OnProgress;

  // Cores for the run; 0 all of them. On more than one, stretches of each channel are
  // scanned apart, each after priming over the frames before it, and taken in order; a
  // stretch whose primed state differs from where the scan before it ended is scanned again
  // from there. The callbacks come on the calling thread in the order of the pass on one
  // core, with the same arguments, and a stop leaves the same data and position.
  int Threads = 1;
  // The frames scanned before a stretch to settle the running average; with fewer, more
  // stretches are scanned again.
  int PrimeFrames = 4096;

  // The left pass, then the right one for a stereo file unless stopped. Returns the read
  // position where the run ended (the stream's position afterwards).
  std::int64_t Run();
  bool Stopped() const { return FStopped; }

 private:
  // What a scan carries from frame to frame: the read position and the running average. The
  // window is the 32 frames before the position (a repair only ever changes frames the scan
  // has left behind, and its magnitudes are taken before it); the rest is rebuilt before it
  // is read.
  struct TState {
    std::int64_t Pos = 0;
    double AvgMag[12] = {};
    bool operator==(const TState& O) const;
  };
  enum class TScanEnd { Reached, PassEnd, Stopped };
  struct TStretch;
  // Window magnitudes made ahead of the scan, a run of positions at a time.
  static constexpr int kAheadRows = 512;

  // Slides the window by one frame and gives its magnitudes.
  const double* Slide(int Chan);
  void FillAhead(int Chan, std::int64_t Pos);
  // Takes the frames up to the next trigger or the next point that needs a look (a progress
  // point, Stop, the end of the magnitudes made); false when the next frame triggers.
  bool QuietFrames(int Chan, std::int64_t Stop);
  int BandsOver(const double* Mag) const;
  void MeanOfRows();
  // Fills the rows and the average from the 95 frames at Start; FPos ends after them.
  void Prime(int Chan, std::int64_t Start);
  // The scan from FPos while it is below Until.
  TScanEnd ScanUntil(int Chan, std::int64_t Until);
  // One pass; false when the run must stop.
  bool Pass(int Chan);
  bool PassesOnCores(int ThreadCount);
  TState State() const;
  void SetState(const TState& S);

  TPopParams P;
  TPopFrames F;
  bool FStereo;
  bool FStopped = false;
  std::int64_t FPos = 0;
  double AvgMag[12] = {}, ThrVal[12] = {};
  double OutMag[64][12] = {};
  bool SmplOver[64] = {};
  // The magnitudes of the windows ending before AheadPos, AheadPos + B, ...: rows AheadAt
  // to AheadCount - 1 of AheadMag, from the samples in AheadSmp.
  int AheadChan = -1, AheadAt = 0, AheadCount = 0;
  std::int64_t AheadPos = -1;
  double AheadSmp[kAheadRows + 31] = {};
  double AheadMag[kAheadRows][12] = {};
};

// The width count of the 64 flags after a trigger: 1 plus the set flags; an unset flag before
// index MinWidth + 32 ends the count with 2 unless the next flag is set; a count at or above
// MaxWidth + 32 becomes 2. A pop spans Count - 32 frames when Count >= MinWidth + 32.
int PopWidthCount(const bool (&SmplOver)[64], int MinWidth, int MaxWidth);

// The scale of a reduced pop: the mean magnitude of the four neighbours over the pop's
// largest magnitude. Max is at least 1 (an all-zero pop is left as it is).
long double PopScale(int Before1, int Before2, int After1, int After2, int Max);
// Value x Scale truncated toward zero, as a 16-bit sample.
std::int16_t ScaledPopSample(int Value, long double Scale);
// |v| with -32,768 counting as 32,768.
inline int PopMagnitude(int v) { return v < 0 ? -v : v; }

// RepairPop: scales the frames strictly between PopStart and PopEnd of channel Chan to the
// level of the two neighbours on each side; the other channel is left as it is. False when
// the pop is all zero (left unchanged).
bool RepairPop(const TPopFrames& F, std::int64_t PopStart, std::int64_t PopEnd, int Chan);
