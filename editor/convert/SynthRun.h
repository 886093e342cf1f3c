// The surround channels from the two split fronts, as tasks: the centre and the subwoofer
// from the fronts' normalised sum, the two fronts band-limited for the back and side
// channels, each of those channels' near and far halves and their mix, and the fronts' low
// cut. Every task keeps its own coefficient sets and filter state, so the tasks run on a
// team of threads or one after another on one thread with the same bytes.
//
// The channels live on disk, not in memory: every stage writes what it makes to the
// channel's temporary (or, for what a channel is made from, to the scratch file) a piece at a
// time and reads it back to bring it to full scale, so a run holds the fronts and a few pieces
// a thread, whatever the layout. A back or side half is the band-limited front shifted by its
// delay: the filter starts at rest, so the delay's leading zeros leave it at rest and each
// front is filtered once for all the delays that read it.
#pragma once
#include <functional>
#include <vector>

#include "SynthGeometry.h"
#include "SynthTemps.h"
#include "SysTypes.h"

struct TSynthRunSpec {
  int Layout = 2;         // the layout's ChRGrp index
  bool Straight = false;  // the straight modes: the fronts' temporaries, the centre and the subwoofer only
  int Echo = 0;           // EchRvbRGrp: 0 none, 1 echo, 2 reverb
  Cardinal SampleRate = 44100;
  int Bytes = 2;  // a mono sample: 2 or 3
  Integer ReadType = 3;
  Cardinal HdrSize = 80;
  UInt64 FileSize = 0;       // every temporary's length: the header, the samples, a partial sample's bytes
  std::vector<Byte> Header;  // the temporaries' header (sizes patched; each gets its own mask)
  Extended LowCutHz = 0;     // the fronts' high-pass (MLFCTrkBr)
  Extended CrossoverHz = 0;  // the subwoofer's low-pass (SLFXTrkBr)
  Integer Dly[8] = {};       // FL_BL, FR_BL, FR_BR, FL_BR, FL_SL, FR_SL, FR_SR, FL_SR
  Integer PadSmpl = 0;
  double BackLevel = 1, SideLevel = 1;
  int Threads = 1;

  std::size_t Samples() const {
    return static_cast<std::size_t>((FileSize - HdrSize) / static_cast<UInt64>(Bytes));
  }
};

struct TSynthRunHooks {
  // Stage captions and the sample counter, on the calling thread, in the one-thread order.
  std::function<void(const String&)> Stage;
  std::function<void(Cardinal)> Count;
};

// The fronts: Samples() samples of the front left, then as many of the front right (the
// padding at their end silent). Makes every channel of the layout and writes its temporary
// (in the straight modes the fronts' too; else the fronts' temporaries are their low-cut
// versions), with Temps's scratch file open. The first failure stops the run: it is
// rethrown once every task under way has ended.
void SynthRunChannels(const TSynthRunSpec& S, const Byte* Fronts, TSynthTemps& Temps,
                      const TSynthRunHooks& H);

// Channel C's whole temporary: the header with C's mask, Samples() samples from Data, the
// partial sample's bytes zero.
void SynthWriteTemp(const TSynthRunSpec& S, TSynthTemps& Temps, TSpkr C, const Byte* Data);

// The fronts from the source file: Frames frames of SrcBlockAlign bytes from DataOffset,
// each frame's first two samples to the front left and right, the rest of the fronts' samples
// silence. Read a piece at a time on Threads threads.
void SynthSplitFronts(const TSynthRunSpec& S, const String& Source, UInt64 DataOffset, std::size_t Frames,
                      Word SrcBlockAlign, Byte* Fronts);

// The most a whole synthesis holds at once, in bytes, on S.Threads threads: the fronts and
// what the threads read them with, the run's pieces and tables, and the combination of
// Count channels that follows.
UInt64 SynthMemoryNeed(const TSynthRunSpec& S, Word SrcBlockAlign, int Count);
