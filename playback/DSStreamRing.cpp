/*
 * Streams a TStream through a DirectSound buffer used as a ring of four equal quarters.
 * DSCreateStreamBuff sizes the ring, DSSetNotify arms a mark at each quarter end and at stop,
 * DSPreFill fills the whole ring, and each DSNotify refills the quarter just played, writing
 * silence once the source ends. DSStop and DSRewind return the source and the write state in
 * F.gWaveInfo to the play start.
 */
#include "DSStreamRing.h"

#include <algorithm>
#include <cstring>

TDSStreamRing::~TDSStreamRing() {
  delete F.gDSBStreamBuffer;
  F.gDSBStreamBuffer = nullptr;
}

void TDSStreamRing::DSCreateStreamBuff(TDirectSound* Device, WAVEFORMATEX* Format, Cardinal DataSize,
                                       Cardinal QuarterBytes) {
  F.gWaveInfo = TWaveInfo{};
  const std::uint64_t a = std::max<std::uint64_t>(Format->nBlockAlign, 1);
  // With no quarter given, a quarter holds a quarter second; either way it is rounded up to whole
  // blocks, so 1001 bytes with a block align of 4 become 1004.
  std::uint64_t quarter = QuarterBytes != 0 ? QuarterBytes : a * Format->nSamplesPerSec / 4;
  if (quarter % a != 0) quarter += a - quarter % a;
  F.gWaveInfo.NotifySize = static_cast<Cardinal>(quarter);
  F.gWaveInfo.BuffSize = 4 * F.gWaveInfo.NotifySize;
  F.gWaveInfo.DataSize = DataSize;
  SilenceByte = Format->wBitsPerSample == 8 ? 128 : 0;

  TDSBufferDesc_DX8 desc{};
  desc.dwSize = DSBUFFERDESC_SIZE_32BIT;
  desc.dwFlags = kStreamBuffFlags;
  desc.dwBufferBytes = F.gWaveInfo.BuffSize;
  FFormat = WAVEFORMATEXTENSIBLE{};
  // The full extensible record is copied only when the tag says it is one; FFormat keeps the copy
  // alive for desc.lpwfxFormat.
  std::memcpy(
      &FFormat, Format,
      Format->wFormatTag == WAVE_FORMAT_EXTENSIBLE ? sizeof(WAVEFORMATEXTENSIBLE) : sizeof(WAVEFORMATEX));
  desc.lpwfxFormat = &FFormat.Format;
  delete F.gDSBStreamBuffer;
  F.gDSBStreamBuffer = new TDirectSoundBuffer(Device, desc);
  F.gWaveInfo.FoundEnd = false;
  F.gWaveInfo.NextWriteOffset = 0;
  F.gWaveInfo.DonePlaying = false;
}

void TDSStreamRing::DSSetNotify(TPositionEvent Handler) {
  if (F.gDSBStreamBuffer == nullptr) return;
  const Cardinal n = F.gWaveInfo.NotifySize;
  // The last quarter's mark sits at 4n - 1 because offsets run from 0 to 4n - 1; the stop mark is
  // the last entry, which DSNotify recognises by its index.
  const Cardinal positions[kNotifyCount] = {n, 2 * n, 3 * n, 4 * n - 1, DSBPN_OFFSETSTOP};
  Integer asInts[kNotifyCount];
  std::memcpy(asInts, positions, sizeof asInts);
  if (!Handler) Handler = [this](TObject* Sender, Integer Index) { DSNotify(Sender, Index); };
  F.gDSBStreamBuffer->OnPosition = std::move(Handler);
  F.gDSBStreamBuffer->SetNotificationPositions(kNotifyCount, asInts);
}

Cardinal TDSStreamRing::StopPoint() const {
  TStream* src = SourceNow();
  const Int64 size = src != nullptr ? src->Size() : 0;
  const Int64 stop = size - static_cast<Int64>(F.gWaveInfo.StopOffs);
  return stop > 0 ? static_cast<Cardinal>(std::min<Int64>(stop, 0xFFFFFFFF)) : 0;
}

Cardinal TDSStreamRing::ReadUpTo(void* Dst, Cardinal Max, Cardinal Limit) {
  TStream* src = SourceNow();
  if (src == nullptr || Max == 0) return 0;
  const Int64 pos = src->Position();
  // Never reads past Limit: at or beyond it, nothing is read.
  if (pos >= static_cast<Int64>(Limit)) return 0;
  const Int64 want = std::min<Int64>(Max, static_cast<Int64>(Limit) - pos);
  try {
    return static_cast<Cardinal>(src->Read(Dst, static_cast<Integer>(want)));
  } catch (const EReadError& e) {
    // With OnReadError set, a read error counts as 0 bytes, ending the data; otherwise it
    // propagates.
    if (!OnReadError) throw;
    OnReadError(e);
    return 0;
  }
}

Cardinal TDSStreamRing::FillRegions(void* P1, Cardinal N1, void* P2, Cardinal N2, Cardinal Limit) {
  Cardinal got = 0;
  if (P1 != nullptr) got = ReadUpTo(P1, N1, Limit);
  if (P1 != nullptr && got < N1) std::memset(static_cast<Byte*>(P1) + got, SilenceByte, N1 - got);
  Cardinal got2 = 0;
  if (P2 != nullptr && N2 > 0) {
    // The second region is read only if the first was filled, keeping the data contiguous; any
    // shortfall becomes silence, and the return counts real data bytes only.
    if (got == N1) got2 = ReadUpTo(P2, N2, Limit);
    if (got2 < N2) std::memset(static_cast<Byte*>(P2) + got2, SilenceByte, N2 - got2);
  }
  return got + got2;
}

void TDSStreamRing::DSPreFill() {
  if (F.gDSBStreamBuffer == nullptr) return;
  void* p1 = nullptr;
  void* p2 = nullptr;
  Cardinal n1 = 0, n2 = 0;
  F.gDSBStreamBuffer->Lock(0, static_cast<Integer>(F.gWaveInfo.BuffSize), p1, n1, p2, n2, 0);
  if (p1 == nullptr) return;  // a failed lock leaves the ring as it was
  // Bounded by the stop point too, so a selection shorter than the ring ends where it ends.
  const Cardinal limit = std::min(DataEnd ? DataEnd() : 0, StopPoint());
  const Cardinal got = FillRegions(p1, n1, p2, n2, limit);
  // The end is marked here only when less than a quarter was read; otherwise a later DSNotify read
  // finds it.
  if (got < n1 + n2 && got < F.gWaveInfo.NotifySize) F.gWaveInfo.FoundEnd = true;
  F.gDSBStreamBuffer->Unlock(p1, static_cast<Integer>(n1), p2, static_cast<Integer>(n2));
  if (F.gWaveInfo.BuffSize != 0)
    F.gWaveInfo.NextWriteOffset = (F.gWaveInfo.NextWriteOffset + n1 + n2) % F.gWaveInfo.BuffSize;
  F.gWaveInfo.Progress = 0;
  F.gWaveInfo.LastPos = 0;
}

void TDSStreamRing::DSNotify(TObject*, Integer Index) {
  TWaveInfo& w = F.gWaveInfo;
  if (w.DonePlaying) {
    if (OnDone) OnDone();
    return;
  }
  if (F.gDSBStreamBuffer == nullptr) return;
  const Cardinal p = F.gDSBStreamBuffer->PlayPosition();
  // Bytes played since the last call, across the wrap: BuffSize 4000, LastPos 3000 and a play
  // position of 1000 add 2000.
  w.Progress += p >= w.LastPos ? p - w.LastPos : w.BuffSize + p - w.LastPos;
  w.LastPos = p;
  if (Index == kNotifyCount - 1) {
    w.DonePlaying = true;
    // Unless a pause is reported, the stop mark ends playback.
    if (!(IsPaused && IsPaused())) DSStop(0);
    return;
  }
  void* p1 = nullptr;
  void* p2 = nullptr;
  Cardinal n1 = 0, n2 = 0;
  const Cardinal stop = StopPoint();
  if (!w.FoundEnd) {
    F.gDSBStreamBuffer->Lock(static_cast<Integer>(w.NextWriteOffset), static_cast<Integer>(w.NotifySize), p1,
                             n1, p2, n2, 0);
    if (p1 != nullptr) {
      const Cardinal got = FillRegions(p1, n1, p2, n2, stop);
      if (got < n1 + n2) w.FoundEnd = true;
      F.gDSBStreamBuffer->Unlock(p1, static_cast<Integer>(n1), p2, static_cast<Integer>(n2));
    }
    // The write offset steps a quarter at a time and wraps at the ring's end.
    w.NextWriteOffset += w.NotifySize;
    if (w.NextWriteOffset >= w.BuffSize) w.NextWriteOffset -= w.BuffSize;
    return;
  }
  F.gDSBStreamBuffer->Lock(static_cast<Integer>(w.NextWriteOffset), static_cast<Integer>(w.NotifySize), p1,
                           n1, p2, n2, 0);
  if (p1 != nullptr) {
    // After the end, each played quarter is overwritten with silence so the ring does not replay
    // old data.
    std::memset(p1, SilenceByte, n1);
    if (p2 != nullptr && n2 > 0) std::memset(p2, SilenceByte, n2);
    F.gDSBStreamBuffer->Unlock(p1, static_cast<Integer>(n1), p2, static_cast<Integer>(n2));
  }
  const std::uint64_t played = static_cast<std::uint64_t>(w.StartOffs) + w.Progress;
  if (stop > w.NotifySize) {
    // Done once within a quarter of the stop point: a stop of 10000 with quarters of 2000 is
    // marked at 8000 played, and the next notification then calls OnDone.
    if (played >= stop - w.NotifySize) w.DonePlaying = true;
  } else if (played >= stop) {
    w.DonePlaying = true;
  }
}

void TDSStreamRing::DSStop(Integer n) {
  if (OnStopTimer) OnStopTimer();
  if (F.gDSBStreamBuffer == nullptr) return;
  F.gDSBStreamBuffer->Stop();
  DSRewind();
  // Only an argument above 10 also deletes the buffer; DSNotify passes 0 and keeps it.
  if (n > 10) {
    delete F.gDSBStreamBuffer;
    F.gDSBStreamBuffer = nullptr;
  }
}

void TDSStreamRing::DSRewind() {
  const Cardinal from = PlayStart ? PlayStart() : 0;
  // Seeks to PlayStart, or 0 if unset; Progress and LastPos are zeroed by DSPreFill instead.
  if (TStream* src = SourceNow()) src->Seek(from, soFromBeginning);
  F.gWaveInfo.StartOffs = from;
  F.gWaveInfo.FoundEnd = false;
  F.gWaveInfo.NextWriteOffset = 0;
  F.gWaveInfo.DonePlaying = false;
}
