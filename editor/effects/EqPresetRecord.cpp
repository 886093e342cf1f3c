/*
 * Converts between slider positions and the byte records the equalizer preset panel stores, and
 * checks the names entered for them. EqPresetBuild turns each band and channel position into 15
 * minus it, and EqPresetLoad reverses that over a copy of "Defaults", so bytes a short record
 * lacks keep their default value. EqPresetWiden brings shorter stored records to the full layout.
 * Names are padded to eight characters and compared upper-cased to find duplicates.
 */
#include "EqPresetRecord.h"

const TEqPresetKind kEq15Presets{15, "\\Software\\Veltrix\\Kelvaro2\\1.0.7\\Eq15"};
const TEqPresetKind kEq7Presets{7, "\\Software\\Veltrix\\Kelvaro2\\1.0.7\\Eq7"};
const TEqPresetKind kEq3Presets{3, "\\Software\\Veltrix\\Kelvaro2\\1.0.7\\Eq3"};

const char* const kEqDefaultsName = "Defaults";
const char* const kEqDfltPrstKey = "DfltPrst";
const char* const kEq15WarnPrtyName = "Eq15WarnPrty";

std::vector<Byte> EqPresetDefaults(const TEqPresetKind& Kind) {
  return std::vector<Byte>(static_cast<std::size_t>(Kind.RecordSize()), 15);
}

namespace {

// Position -5 gives byte 20 and position 15 gives 0; anything past 15 is kept at 0.
Byte EqPresetByte(int Position) {
  const int b = 15 - Position;
  return static_cast<Byte>(b < 0 ? 0 : (b > 255 ? 255 : b));
}

// Byte 20 gives -5, and byte 200 would give -185, which is kept at -15.
int EqPresetPosition(Byte b) {
  const int p = 15 - b;
  return p < -15 ? -15 : (p > 15 ? 15 : p);
}

}  // namespace

std::vector<Byte> EqPresetBuild(const TEqPresetKind& Kind, const int* BandPos, const int* ChanPos,
                                bool Linked) {
  std::vector<Byte> rec(static_cast<std::size_t>(Kind.RecordSize()));
  for (int k = 0; k < Kind.Bands; ++k) rec[k] = EqPresetByte(BandPos[k]);
  // For 7 bands the channels fill indices 7 to 14 and the link byte sits at 15, so RecordSize() is
  // 16.
  for (int c = 0; c < 8; ++c) rec[Kind.Bands + c] = EqPresetByte(ChanPos[c]);
  rec[Kind.Bands + 8] = Linked ? kEqLinkOn : kEqLinkOff;
  return rec;
}

void EqPresetLoad(const TEqPresetKind& Kind, const std::vector<Byte>& Record, int* BandPos, int* ChanPos,
                  bool& Linked) {
  // A short record reads over the built-in one, as into a buffer that starts as "Defaults".
  std::vector<Byte> rec = EqPresetDefaults(Kind);
  for (std::size_t i = 0; i < Record.size() && i < rec.size(); ++i) rec[i] = Record[i];
  for (int k = 0; k < Kind.Bands; ++k) BandPos[k] = EqPresetPosition(rec[k]);
  for (int c = 0; c < 8; ++c) ChanPos[c] = EqPresetPosition(rec[Kind.Bands + c]);
  // Any bit of the upper four counts, so 240 reads as linked, and the link byte of "Defaults" (15)
  // reads as unlinked.
  Linked = (rec[Kind.Bands + 8] & 0xF0) != 0;
}

std::vector<Byte> EqPresetWiden(const TEqPresetKind& Kind, const std::vector<Byte>& Stored) {
  std::vector<Byte> rec(static_cast<std::size_t>(Kind.RecordSize()), 15);
  const std::size_t keep = Stored.size() < rec.size() ? Stored.size() : rec.size();
  for (std::size_t i = 0; i < keep; ++i) rec[i] = Stored[i];
  // For 15 bands WidenBelow() is 18, so a 17-byte record (15 bands and 2 channels) gets channels 3
  // to 8 from channel 1 and the link turned off.
  if (static_cast<int>(Stored.size()) < Kind.WidenBelow()) {
    for (int c = 2; c < 8; ++c) rec[Kind.Bands + c] = rec[Kind.Bands];
    rec[Kind.Bands + 8] = kEqLinkOff;
  }
  return rec;
}

bool EqPresetNameValid(const String& Name) { return !Name.empty() && Name[0] != ' '; }

String EqPresetPadName(const String& Name) {
  int chars = 0;
  // Only bytes that are not 10xxxxxx continuation bytes are counted, so "Rock" becomes "Rock____"
  // and a name of eight or more characters is left as it is.
  for (unsigned char c : Name)
    if ((c & 0xC0) != 0x80) ++chars;
  String padded = Name;
  for (; chars < 8; ++chars) padded += '_';
  return padded;
}

String EqPresetUpper(const String& Name) {
  String up = Name;
  for (char& c : up)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return up;
}

// The listed names are upper-cased but not padded, so they match only when they are stored in
// padded form.
bool EqPresetIsDuplicate(const String& Padded, const std::vector<String>& Listed) {
  const String up = EqPresetUpper(Padded);
  for (const String& name : Listed)
    if (EqPresetUpper(name) == up) return true;
  return false;
}
