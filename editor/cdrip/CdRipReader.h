// The block reader of a rip: overlapped reads of the active drive, the overlap found again
// in each next read, re-reads until reads agree, error retries and spin-up. One instance
// serves the worker, one the dialog's rip-and-play test; the rip state is the unit's.
#pragma once
#include "CdDrive.h"

// ReadAudioBlock's results.
constexpr int kBlockNoDest = 0;
constexpr int kBlockBitError = 2;  // read, but not placed: left out of the output
constexpr int kBlockPlaced = 3;
constexpr int kBlockRangeDone = 4;

// Restarts of a multi-read block whose reads never agree before it counts as a bit error.
constexpr int kMaxMultiReadRestarts = 8;

// Where the data continues in Buf: just after the compare bytes (Cmp, empty when there is no
// compare buffer) found at 4-byte steps outwards from the middle of the search window.
// Failed is set when they are not found (the position is then the middle).
Integer MatchOverlap(const TByteBuff& Cmp, const Byte* Buf, Integer Len, Integer OvrlpSect, Integer CompSect,
                     bool& Failed);

// Settings under which reads make progress: at least one sector per read and, with jitter
// correction on, more sectors per read than the overlap.
bool RipSettingsMakeProgress(const TCDRomParams& P);

class TRipReader {
 public:
  TRipReader(TCdDrive& Drive, TCdClock& Clock) : D(Drive), C(Clock), R(Drive.Unit().Rip) {}

  // The track (index into the track table) whose start the spin-up reads.
  Integer SpinTrack = 0;

  // Buffers, range [A + OffsStrt, max(B, A + 10) + OffsEnd), density on, tray locked, busy.
  // False (nothing changed on the drive) when the buffers cannot be had.
  bool PrepareRip(Integer A, Integer B);
  bool BeginRip(Integer StrtSctr, Integer EndSctr, Integer& BlockSize);
  int ReadAudioBlock(Byte* Dest);
  // Density off, tray unlocked, busy cleared; the compare and write buffers released.
  void EndRip();

  TCdDrive& Drive() { return D; }

 private:
  // One read of Sectors at CurLBA with the retries; the position of new data in Buf.
  Integer ReadWithRetries(Byte* Buf, Integer Sectors, Integer Len, bool Jitter, bool First, bool& Failed);
  TCdDrive& D;
  TCdClock& C;
  TRipState& R;
};
