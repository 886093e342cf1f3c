#include "StereoHeader.h"

#include "WaveChunkWalk.h"
#include "WaveHeader.h"
#include "WaveLE.h"

std::uint64_t StereoStreamSize(std::uint64_t MonoSize, std::uint32_t HdrSize) {
  return MonoSize < HdrSize ? HdrSize : 2 * MonoSize - HdrSize;
}

bool StereoMemoryFits(std::uint64_t MonoSize, std::uint64_t FreePhys) {
  return FreePhys / 10 * 8 >= 4 * MonoSize;
}

// 4 GiB and more is refused, as every result of the editor that a wave header could not hold.
bool StereoSizeFits(std::uint64_t StereoSize) { return StereoSize >= 8 && StereoSize <= 0xFFFFFFFFull; }

TStereoPatch StereoPatchHeader(Byte* Hdr, std::uint32_t HdrSize, std::uint64_t StereoSize) {
  if (!StereoSizeFits(StereoSize)) return TStereoPatch::TooLarge;
  // Walk the header alone: the data chunk's size may say more than these bytes hold.
  const TWavHdrWalk walk = WalkWavHeader(Hdr, HdrSize);
  const std::uint64_t fmt = walk.FmtChunkPos;
  if (!walk.Accepted() || fmt == 0 || fmt + 8 + 16 > HdrSize) return TStereoPatch::NoFmtChunk;
  if (!ApplySizePatch(Hdr, HdrSize, StereoSize, HdrSize)) return TStereoPatch::TooLarge;
  Byte* body = Hdr + fmt + 8;
  wave::StoreLE16(body + 0, 1);
  wave::StoreLE16(body + 2, 2);
  wave::StoreLE32(body + 4, 44100);
  wave::StoreLE32(body + 8, 176400);
  wave::StoreLE16(body + 12, 4);
  wave::StoreLE16(body + 14, 16);
  return TStereoPatch::Done;
}
