// The surround channels from the two split fronts, as tasks: the fronts' temporaries, their
// sum, the centre and the subwoofer from the sum, the two fronts band-limited for the back
// and side channels, each of those channels' near and far halves and their mix, and the
// fronts' low cut. Every task keeps its own coefficient sets and filter state, so the tasks
// run on a team of threads or one after another on one thread with the same bytes.
//
// A back or side half is the band-limited front shifted by its delay: the filter starts at
// rest, so the delay's leading zeros leave it at rest and each front is filtered once for
// all the delays that read it.
#pragma once
#include <array>
#include <functional>
#include <memory>

#include "Streams.h"
#include "SynthGeometry.h"

struct TSynthRunSpec {
  int Layout = 2;         // the layout's ChRGrp index
  bool Straight = false;  // the straight modes: the fronts' temporaries, the centre and the subwoofer only
  int Echo = 0;           // EchRvbRGrp: 0 none, 1 echo, 2 reverb
  Cardinal SampleRate = 44100;
  int Bytes = 2;  // a mono sample: 2 or 3
  Integer ReadType = 3;
  Cardinal HdrSize = 80;
  Extended LowCutHz = 0;     // the fronts' high-pass (MLFCTrkBr)
  Extended CrossoverHz = 0;  // the subwoofer's low-pass (SLFXTrkBr)
  Integer Dly[8] = {};       // FL_BL, FR_BL, FR_BR, FL_BR, FL_SL, FR_SL, FR_SR, FL_SR
  Integer PadSmpl = 0;
  double BackLevel = 1, SideLevel = 1;
  int Threads = 1;
};

struct TSynthRunHooks {
  // Stage captions and the sample counter, on the calling thread, in the one-thread order.
  std::function<void(const String&)> Stage;
  std::function<void(Cardinal)> Count;
  // Writes channel C's temporary; runs on its task's thread; throws on failure.
  std::function<void(TSpkr C, TMemoryStream& S)> Save;
  // The same by pieces, as they are made: SaveBegin starts C's temporary afresh, SaveAt
  // writes N bytes of its stream at Offset (any thread, ranges apart), SaveEnd ends it.
  std::function<void(TSpkr C)> SaveBegin;
  std::function<void(TSpkr C, const Byte* P, UInt64 Offset, std::size_t N)> SaveAt;
  std::function<void(TSpkr C)> SaveEnd;
};

using TSynthChannels = std::array<std::unique_ptr<TMemoryStream>, kSpkrCount>;

// Ch[spFL] and Ch[spFR] hold the split fronts (header sizes patched, PadSmpl zero samples at
// the end). Fills every other channel of the layout, each saved through the hook, and (not
// in the straight modes) replaces the fronts by their low-cut versions, saved under the
// fronts' names after the fronts as split. The first failure stops the run: it is rethrown
// once every task under way has ended.
void SynthRunChannels(const TSynthRunSpec& S, TSynthChannels& Ch, const TSynthRunHooks& H);
