// Writing a ripped file.
#include "RipWavFile.h"

#include "WaveHeader.h"
#include "WaveLE.h"

// Bytes 4 and 40 of the header take the RIFF size and the data size; Finish can correct them
// later.
bool TRipWavFile::Create(const String& Path, Cardinal DataSize) {
  if (!Out.Begin(Path)) return false;
  auto hdr = MakePcmHeader(2, 44100, 16);
  wave::StoreLE32(hdr.data() + 4, DataSize + 36);
  wave::StoreLE32(hdr.data() + 40, DataSize);
  return Out.Write(hdr.data(), hdr.size());
}

Integer TRipWavFile::Write(const Byte* Data, Integer Count) {
  if (Count <= 0) return 0;
  const UInt64 before = Out.Written();
  Out.Write(Data, static_cast<std::size_t>(Count));
  // The count comes from the writer's running total, so a failed write returns only what actually
  // went out.
  return static_cast<Integer>(Out.Written() - before);
}

bool TRipWavFile::Finish(bool FixSizes, Cardinal HeaderDataSize) {
  if (!Out.Active()) return false;
  if (FixSizes) {
    const Byte zero[4] = {};
    const UInt64 data = Out.Written() - 44;
    // The data is padded with zeros to a whole 4-byte frame: 1001 bytes get 3 more, giving 1004,
    // which is then compared with the header's size.
    if (data % 4 != 0 && !Out.Write(zero, static_cast<std::size_t>(4 - data % 4))) return false;
    const UInt64 padded = Out.Written() - 44;
    if (padded != HeaderDataSize) {
      Byte size[4];
      wave::StoreLE32(size, static_cast<Cardinal>(padded));
      if (!Out.WriteAt(size, 4, 40)) return false;
      wave::StoreLE32(size, static_cast<Cardinal>(padded + 36));
      if (!Out.WriteAt(size, 4, 4)) return false;
    }
  }
  return Out.Commit(Out.Written());
}
