// Overlapped reading of a rip range.
#include "CdRipReader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

// Returns the offset in Buf where new data starts, just after the previous read's tail (Cmp).
// Example with OvrlpSect 7, CompSect 1 and Len of 26 sectors: the window is 32928 bytes, cmpLen
// 2352, span 30576 and half 15288; a tail found at 14112 (6 sectors in) gives 16464, the start of
// sector 7.
Integer MatchOverlap(const TByteBuff& Cmp, const Byte* Buf, Integer Len, Integer OvrlpSect, Integer CompSect,
                     bool& Failed) {
  const Int64 cmpLen = Int64{CompSect} * kCdSector;
  // These early returns leave Failed as the caller set it.
  if (Cmp.empty() || !Buf || Len <= 0 || cmpLen <= 0 || static_cast<Int64>(Cmp.size()) < cmpLen) return 0;
  // Only the first 2 x OvrlpSect sectors are searched, or the whole read if it is shorter.
  const Int64 search = std::min<Int64>(Len, Int64{OvrlpSect} * 2 * kCdSector);
  const Int64 span = search - cmpLen;
  const Int64 half = span / 2;
  Failed = false;
  if (span <= 0) return 0;
  const auto at = [&](Int64 Pos) {
    return std::memcmp(Buf + Pos, Cmp.data(), static_cast<std::size_t>(cmpLen)) == 0;
  };
  Int64 pos = -1;
  // Candidates alternate below and above the middle in 4-byte steps, one 16-bit stereo frame, so
  // the match nearest the expected place wins; every start stays below span, so the compare never
  // runs past the window.
  for (Int64 off = 0; off < half; off += 4) {
    if (at(half - off)) {
      pos = half - off + cmpLen;
      break;
    }
    if (at(half + off)) {
      pos = half + off + cmpLen;
      break;
    }
  }
  // With no match the middle is taken, and it counts as a failure unless the tail fills the whole
  // read.
  if (pos < 0) {
    pos = half;
    if (cmpLen < Len) Failed = true;
  }
  return static_cast<Integer>(std::clamp<Int64>(pos, 0, Len - 1));
}

// Each jittered block advances by ReadSect - OvrlpSect sectors (26 - 7 = 19 with the defaults);
// zero or less would read the same place forever.
bool RipSettingsMakeProgress(const TCDRomParams& P) {
  if (P.ReadSect < 1) return false;
  const bool jitter = P.JitCor && P.OvrlpSect > 0;
  return !jitter || P.ReadSect > P.OvrlpSect;
}

bool TRipReader::PrepareRip(Integer A, Integer B) {
  const TCDRomParams& p = D.Unit().Active();
  R.CurLBA = 0;
  try {
    const std::size_t block = static_cast<std::size_t>(std::max(p.ReadSect, 0)) * kCdSector;
    R.RdBuff1.resize(block);
    R.RdBuff2.resize(block);
    if (p.CompSect >= 1)
      R.CmpBuff.assign(static_cast<std::size_t>(p.CompSect) * kCdSector, 0);
    else
      R.CmpBuff.clear();
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  // The range is at least ten sectors long.
  B = std::max(B, A + 10);
  const Int64 start = Int64{A} + p.OffsStrt;
  // A negative start offset is clamped to sector 0; RipEnd is not clamped.
  R.RipStart = start > 0 ? static_cast<Integer>(start) : 0;
  R.RipEnd = B + p.OffsEnd;
  D.SetRipDensity(true);
  D.PreventRemoval(true);
  R.BitErrCnt = 0;
  R.FirstBlock = true;
  R.SctrsLeft = 0;
  // Offsets that leave nothing of the range give nothing to read.
  R.BytesLeft = std::max<Int64>(0, (Int64{R.RipEnd} - R.RipStart) * kCdSector);
  R.RipBusy = true;
  return true;
}

// EndSctr is inclusive, so one is added for PrepareRip's exclusive end; BlockSize is the most that
// one ReadAudioBlock copies to its destination.
bool TRipReader::BeginRip(Integer StrtSctr, Integer EndSctr, Integer& BlockSize) {
  BlockSize = D.Unit().Active().ReadSect * kCdSector;
  return PrepareRip(StrtSctr, EndSctr + 1);
}

void TRipReader::EndRip() {
  R.WrtBuff.clear();
  R.WrtBuff.shrink_to_fit();
  R.CmpBuff.clear();
  D.SetRipDensity(false);
  D.PreventRemoval(false);
  R.RipBusy = false;
}

Integer TRipReader::ReadWithRetries(Byte* Buf, Integer Sectors, Integer Len, bool Jitter, bool First,
                                    bool& Failed) {
  const TCDRomParams& p = D.Unit().Active();
  bool ok = D.ReadSectors(Buf, R.CurLBA, Sectors);
  // After a failed read there is a one-second pause and maximum speed, then up to ASPIRetries + 1
  // more reads, each failure pausing again and dropping to speed 2.
  if (!ok && p.ASPIRetries > 0) {
    C.Sleep(1000);
    D.SetCDSpeed(0xFFFF);
    for (Integer i = 0; i <= p.ASPIRetries && !ok; ++i) {
      ok = D.ReadSectors(Buf, R.CurLBA, Sectors);
      if (!ok) {
        C.Sleep(1000);
        D.SetCDSpeed(2);
      }
    }
  }
  Integer pos = 0;
  Failed = false;
  // The first block has no previous tail, so its data starts at 0.
  if (!First && Jitter) pos = MatchOverlap(R.CmpBuff, Buf, Len, p.OvrlpSect, p.CompSect, Failed);
  // A read that never succeeded holds no audio of this block.
  if (!ok) Failed = true;
  return pos;
}

int TRipReader::ReadAudioBlock(Byte* Dest) {
  const TCDRomParams& p = D.Unit().Active();
  const bool jitter = p.JitCor && p.OvrlpSect > 0;
  const Integer ovrlp = jitter ? p.OvrlpSect : 0;
  R.BlockBytes = 0;
  if (!Dest) return kBlockNoDest;
  const bool first = R.FirstBlock;
  // The first call positions at RipStart and, with SpinUpTime set, rereads the spin track's first
  // sector for that many seconds; the unsigned tick difference survives a counter wrap.
  if (first) {
    R.CurLBA = R.RipStart;
    R.SctrsLeft = R.RipEnd - R.CurLBA;
    D.SetCDSpeed(0xFFFF);
    const auto& tracks = D.Unit().TrackTbl;
    if (p.SpinUpTime > 0 && SpinTrack >= 0 && SpinTrack < static_cast<Integer>(tracks.size()) &&
        !R.RdBuff1.empty()) {
      const DWORD start = C.Ticks();
      const DWORD span = static_cast<DWORD>(p.SpinUpTime) * 1000;
      while (C.Ticks() - start < span)
        D.ReadSectors(R.RdBuff1.data(), tracks[static_cast<std::size_t>(SpinTrack)].StrtSctr, 1);
    }
  }
  if (R.BytesLeft <= 0) return kBlockRangeDone;
  Integer sectors = std::min(R.SctrsLeft, p.ReadSect);
  // Near the end the read is lengthened back over the overlap: with 5 sectors left, ReadSect 26
  // and OvrlpSect 7, 5 becomes 12, and the next rule makes it 14 on a jittered block.
  if (p.OvrlpSect >= sectors) sectors = std::min(p.OvrlpSect + R.SctrsLeft, p.ReadSect);
  // The overlap is searched for in the first 2 x OvrlpSect sectors of a read: a shorter
  // (last) read would narrow the window and turn a start error it covers into a bit error.
  if (jitter && !first) sectors = std::max(sectors, std::min(2 * p.OvrlpSect, p.ReadSect));
  if (sectors <= 0 || static_cast<std::size_t>(sectors) * kCdSector > R.RdBuff1.size()) {
    R.BytesLeft = 0;  // nothing more can be read: the range ends here
    return kBlockRangeDone;
  }
  const Integer len = sectors * kCdSector;
  // MultiRdFirst confines the agreement reads to the first block.
  const bool multi = p.MultiRdEn && p.MultiRdCnt > 0 && !(p.MultiRdFirst && !first);
  bool failed = false;
  Integer pos = ReadWithRetries(R.RdBuff1.data(), sectors, len, jitter, first, failed);
  if (multi) {
    bool agreed = false;
    // There are up to kMaxMultiReadRestarts + 1 rounds; each takes a fresh read into RdBuff1 and
    // compares MultiRdCnt further reads in RdBuff2 with it, each from its own data start, over len
    // minus the later start.
    for (int restart = 0; restart <= kMaxMultiReadRestarts && !agreed; ++restart) {
      if (restart > 0) pos = ReadWithRetries(R.RdBuff1.data(), sectors, len, jitter, first, failed);
      agreed = true;
      Integer pos2 = pos;
      bool failed2 = false;
      for (Integer n = 0; n < p.MultiRdCnt && agreed; ++n) {
        pos2 = ReadWithRetries(R.RdBuff2.data(), sectors, len, jitter, first, failed2);
        const Integer from = std::max(pos, pos2);
        if (len - from > 0 && std::memcmp(R.RdBuff1.data() + pos, R.RdBuff2.data() + pos2,
                                          static_cast<std::size_t>(len - from)) != 0)
          agreed = false;
      }
      if (agreed) {
        // On agreement the last read, with its start and failure flag, becomes the block.
        std::memcpy(R.RdBuff1.data(), R.RdBuff2.data(), static_cast<std::size_t>(len));
        pos = pos2;
        failed = failed2;
      }
    }
    if (!agreed) failed = true;
  }
  R.FirstBlock = false;
  // The tail is saved only after every read of this block, since all of them are matched against
  // the previous block's tail; the next read begins OvrlpSect sectors before this one ends, so
  // this tail lies inside its search window.
  if (p.CompSect > 0 && !R.CmpBuff.empty()) {
    const std::size_t cmp = std::min<std::size_t>(R.CmpBuff.size(), static_cast<std::size_t>(len));
    std::memcpy(R.CmpBuff.data(), R.RdBuff1.data() + (static_cast<std::size_t>(len) - cmp), cmp);
  }
  // The last block is cut to the bytes left in the range.
  R.BlockBytes = static_cast<Integer>(std::min<Int64>(R.BytesLeft, len - pos));
  std::memcpy(Dest, R.RdBuff1.data() + pos, static_cast<std::size_t>(R.BlockBytes));
  // A bit-error block advances and uses up the range just as a placed one does.
  R.CurLBA += sectors - ovrlp;
  R.SctrsLeft -= sectors - ovrlp;
  R.BytesLeft -= R.BlockBytes;
  if (failed) ++R.BitErrCnt;
  return failed ? kBlockBitError : kBlockPlaced;
}
