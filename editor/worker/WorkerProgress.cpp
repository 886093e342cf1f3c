/*
 * Stores saturated samples while counting clips per channel, and builds the progress and
 * clip-count texts a worker's status display shows.
 */
#include "WorkerProgress.h"

#include <string>

#include "SampleCodec.h"

void StoreCountingClips(std::uint8_t* P, int Bytes, Int64 V, TClipTally& Tally, int Chan) {
  if (wave::StoreSaturated(P, Bytes, V)) Tally.Clip(Chan);
}

String WorkerProgressText(const TWorkerStatus& Status) {
  if (Status.DoPrev) return "Playing.....";
  return String(Status.Prefix) + std::to_string(Status.Smp);
}

String WorkerClipText(Cardinal Count) { return std::to_string(Count); }
