// Kept apart from the dialog so the texts are tested without a GUI.
#include "U_SysInfoText.h"

#include "SysUtils.h"

namespace {

// The quotient goes through single precision, as the dialog always showed it.
String SysInfoScaled(UInt64 Bytes, long double Unit) {
  const float q = static_cast<float>(static_cast<long double>(Bytes) / Unit);
  return FloatToStrF(q, ffFixed, 3, 3);
}

String SysInfoSizeLine(UInt64 Bytes, const char* Lead, const char* GigaLead, const char* ByteUnit) {
  if (Bytes < 1000ULL) return String(Lead) + UIntToStr(Bytes) + ByteUnit;
  if (Bytes < 1000000ULL) return String(Lead) + SysInfoScaled(Bytes, 1e3L) + " KBytes";
  if (Bytes < 1000000000ULL) return String(Lead) + SysInfoScaled(Bytes, 1e6L) + " MBytes";
  return String(GigaLead) + SysInfoScaled(Bytes, 1e9L) + " GBytes";
}

}  // namespace

String SysInfoDiskSizeText(UInt64 Bytes) {
  return SysInfoSizeLine(Bytes, "    Disk Size = ", "    Disk Size = ", " Bytes");
}

String SysInfoFreeSpaceText(UInt64 Bytes) {
  return SysInfoSizeLine(Bytes, "    Free Space = ", "    Free Size = ", " bytes");
}

String SysInfoMemBytesText(UInt64 Bytes) {
  return Format("%.0n", static_cast<long double>(Bytes)) + " bytes";
}
