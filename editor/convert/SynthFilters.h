// The surround synthesis filters without threads or widgets: the two-pole design routine
// CalcFltrCoefs, the coefficient sets, the low-pass / high-pass cascade of TSynthEQThread
// (on the equalizer bank's band kernel) and the echo / reverb delay line of
// TSynth_RvrbThread. Arithmetic is x87 extended, rounding ties to even where stored back.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "EqCoeffTables.h"
#include "SysTypes.h"

// a0, a1, b1, b2 of one section; y[n] = a0 x[n] + a1 x[n-1] + a0 x[n-2] + b1 y[n-1] + b2 y[n-2].
struct TSynthCoefSet {
  Extended A0 = 0, A1 = 0, B1 = 0, B2 = 0;
};

// SynthLPCoefs, SynthHPCoefs: one set per rate index (0 44,100 Hz, 1 48,000 Hz, 2 96,000 Hz).
extern TSynthCoefSet SynthLPCoefs[3];
extern TSynthCoefSet SynthHPCoefs[3];

// The two-pole Chebyshev design (0.025 per cent ripple) by the bilinear transform.
// HighPass 0 low-pass, 1 high-pass; Fc = cut-off / sample rate, above 0 and at most 0.5.
void CalcFltrCoefs(int HighPass, Extended& A0, Extended& A1, Extended& B1, Extended& B2, Extended Fc);
// Fills both sets of all three rates: low-pass at LowPassHz[r], high-pass at HighPassHz[r].
void SetSynthBand(const Extended LowPassHz[3], const Extended HighPassHz[3]);
inline void SetSynthBand(Extended LowPassHz, Extended HighPassHz) {
  const Extended lp[3] = {LowPassHz, LowPassHz, LowPassHz}, hp[3] = {HighPassHz, HighPassHz, HighPassHz};
  SetSynthBand(lp, hp);
}
// The front-centre band of the straight modes (4,000 Hz low-pass, 1,000 Hz high-pass), held.
void SetStraightCenterBand();

// One band's two sets at one rate index, as the global setters fill them: for a run that
// keeps its own sets.
struct TSynthBand {
  TSynthCoefSet LP, HP;
};
TSynthBand SynthBandAt(Extended LowPassHz, Extended HighPassHz, int RateIndex);
TSynthBand SynthStraightCenterBandAt(int RateIndex);
// Rate index of a sample rate: 1 for 48,000 Hz, 2 for 96,000 Hz, else 0.
int SynthRateIndex(Cardinal SampleRate);

// SynthEQState: the histories the cascade keeps between runs.
struct TSynthEQState {
  Integer In1[2] = {0, 0};  // section 1 inputs, [1] the later
  Extended Out1[2] = {0, 0};
  Integer In2[2] = {0, 0};  // section 2 inputs: section 1's rounded outputs
  Extended Out2[2] = {0, 0};
};
TSynthEQState& SynthEQState();
// Every bit of the two states' values the cascade reads is the same.
bool SynthEQSameState(const TSynthEQState& A, const TSynthEQState& B);

struct TSynthEQFields {
  bool thFirst = true;
  Word thBlockAlign = 2;
  Cardinal thFullEQFrames = 0;
  Cardinal thPartEQFrames = 0;
  Word thBits = 16;
  Cardinal thSr = 0;
  bool thDoEQ = false;
};

// Runs the cascade from In to Out (thFullEQFrames blocks of 16 samples, then the partial
// block). Progress(block) after every 1,000th block. False (thDoEQ stays false) when the
// input or output is too short for the counts.
bool SynthEQRun(TSynthEQFields& f, const Byte* In, UInt64 InAvail, Byte* Out, UInt64 OutAvail,
                TSynthEQState& State = SynthEQState(), const std::function<void(Cardinal)>& Progress = {});
// The same cascade on a band of its own (thSr is not read).
bool SynthEQRun(TSynthEQFields& f, const TSynthBand& Band, const Byte* In, UInt64 InAvail, Byte* Out,
                UInt64 OutAvail, TSynthEQState& State, const std::function<void(Cardinal)>& Progress = {});
// The bytes of the table a run of Bytes-byte samples makes once for its last step.
std::size_t SynthEQTableBytes(int Bytes);
// That table of a 16-bit run, by band output v, |v| <= kSynthOutScaleRange: round(v x 0.562)
// clipped to 16 bits (larger outputs are computed).
constexpr Integer kSynthOutScaleRange = 65536;
const std::int16_t* SynthOutScale16();

struct TSynthRvrbFields {
  Cardinal thNumSmpl = 0;
  Integer thReadType = 3;  // 3 or 4: 16-bit samples, 5: 24-bit, else nothing is processed
  Integer thBlockAlign = 2;
  Single thCombVol = 0.3f;
  Cardinal thCombDelay1 = 0;
  bool thDoReverb = true;
  Cardinal thSampleRate = 44100;
  bool thRvrbOk = false;
  Cardinal CombDelay[6] = {0, 0, 0, 0, 0, 0};  // [1]..[5]: CombDelay2..6, as the run set them
};

// The tap offsets of a main delay (already raised to 800) at a rate.
void SynthRvrbTaps(Cardinal D1, Cardinal SR, Cardinal (&Taps)[6]);

// Runs the delay line from In to Out (which may be In). Progress(c) at c mod 1000 = 0. False
// when the streams are too short for thNumSmpl (thRvrbOk stays false). 16-bit samples run on
// the tables below, 24-bit ones on the extended arithmetic; the results are the same.
bool SynthRvrbRun(TSynthRvrbFields& f, const Byte* In, UInt64 InAvail, Byte* Out, UInt64 OutAvail,
                  const std::function<void(Cardinal)>& Progress = {});
// The same run on the extended arithmetic whatever the sample width.
bool SynthRvrbRunExtended(TSynthRvrbFields& f, const Byte* In, UInt64 InAvail, Byte* Out, UInt64 OutAvail,
                          const std::function<void(Cardinal)>& Progress = {});
// The extended run a piece after another: Begin checks the fields (false: nothing to run)
// and sets the line up; Run takes the next n samples from In to Out (which may be In).
struct TSynthRvrbExt {
  std::vector<Integer> DelayBuf;
  Cardinal WritePos = 0, ReadPos = 0, Next = 0;
};
bool SynthRvrbExtBegin(TSynthRvrbFields& f, TSynthRvrbExt& X);
void SynthRvrbExtRun(const TSynthRvrbFields& f, TSynthRvrbExt& X, const Byte* In, Byte* Out, Cardinal n,
                     const std::function<void(Cardinal)>& Progress = {});
// The bytes a line holds at a rate.
std::size_t SynthRvrbLineBytes(Cardinal SampleRate);

// The 16-bit delay line's products, each by the very extended expression of the run:
// Tap[v + 32768][k] = round(v x W[k]) with W = CombVol, CombVol - 0.05, ... CombVol - 0.25;
// Mix[s - MixLo] = round(s x 0.6) clipped to 16 bits, for every s = sample + Tap[..][0].
struct TSynthRvrbTables {
  std::vector<std::array<Integer, 6>> Tap;
  Integer MixLo = 0;
  std::vector<Integer> Mix;
};
TSynthRvrbTables SynthRvrbTables(Single CombVol);

// The 16-bit line in steps, so a run can go by pieces: Line stores the delay line's samples
// a piece after another (they feed back on themselves, so in order); Ring takes the ring of
// tap products a line has reached; Out turns a piece's stored samples into the output in
// place, from the ring of the piece's start (any piece on any thread, each from its own
// ring).
struct TSynthRvrbRow16 {
  std::int16_t P[8];
};
struct TSynthRvrbRow32 {
  Integer P[8];
};
// What the steps look up, by stored sample + 32768: tap 0's product, taps 1 to 5's in rows of
// 8 (16 bits when they fit), and the mix. Made once for every line of a volume.
struct TSynthRvrb16Tables {
  std::vector<Integer> Tap0;
  Integer MixLo = 0;
  std::vector<std::int16_t> Mix;
  bool Narrow = true;
  std::vector<TSynthRvrbRow16> Rows16;
  std::vector<TSynthRvrbRow32> Rows32;
};
std::shared_ptr<const TSynthRvrb16Tables> SynthRvrb16MakeTables(Single CombVol);
std::size_t SynthRvrb16TablesBytes();  // what they hold, at most
struct TSynthRvrb16 {
  Cardinal N = 0, SR = 0, R0 = 0;  // samples, rate, first read position
  std::size_t Last = 0;            // the delay line's last slot
  Cardinal Off[6] = {};
  bool Reverb = true;
  std::shared_ptr<const TSynthRvrb16Tables> T;
};
// The line's state: its last SR + 1 stored samples (slot c mod (SR + 1)) and the next sample.
struct TSynthRvrb16Line {
  std::vector<std::int16_t> Hist;
  Cardinal Next = 0;
};
struct TSynthRvrbRing {
  std::vector<TSynthRvrbRow16> R16;
  std::vector<TSynthRvrbRow32> R32;
};
// False when the fields are not a 16-bit run. Tables: shared ones of the fields' volume
// (made here when none are given).
bool SynthRvrb16Plan(TSynthRvrbFields& f, TSynthRvrb16& Plan,
                     std::shared_ptr<const TSynthRvrb16Tables> Tables = nullptr);
// The next n stored samples from In into X (which may be In).
void SynthRvrb16Line(const TSynthRvrb16& Plan, TSynthRvrb16Line& Line, const Byte* In, Byte* X, Cardinal n,
                     const std::function<void(Cardinal)>& Progress = {});
// The ring at Line.Next (a line that has not started: the empty ring).
void SynthRvrb16Ring(const TSynthRvrb16& Plan, const TSynthRvrb16Line& Line, TSynthRvrbRing& Ring);
// X holds the stored samples From..To - 1; Ring is the ring at From, and goes on to To.
void SynthRvrb16Out(const TSynthRvrb16& Plan, TSynthRvrbRing& Ring, Byte* X, Cardinal From, Cardinal To);
// The bytes a ring holds at a rate.
std::size_t SynthRvrb16RingBytes(Cardinal SampleRate);
