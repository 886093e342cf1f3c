// The equalizer presets' record and names without widgets or registry: one byte per band
// slider, eight channel-gain bytes and a link byte; each gain byte is 15 minus the
// slider's position (the shown dB plus 15).
#pragma once
#include <vector>

#include "SysTypes.h"

struct TEqPresetKind {
  int Bands;        // 15, 7 or 3 band sliders
  const char* Key;  // the preset key under the current user
  int RecordSize() const { return Bands + 9; }
  int WidenBelow() const { return Bands + 3; }  // shorter stored records are widened
};

extern const TEqPresetKind kEq15Presets, kEq7Presets, kEq3Presets;

constexpr Byte kEqLinkOn = 240, kEqLinkOff = 15;
extern const char* const kEqDefaultsName;  // "Defaults", the built-in record (every byte 15)
extern const char* const kEqDfltPrstKey;   // "DfltPrst", the subkey holding the default's copy
extern const char* const kEq15WarnPrtyName;

// The built-in "Defaults" record.
std::vector<Byte> EqPresetDefaults(const TEqPresetKind& Kind);

// A record from the slider positions (band sliders, then eight channel sliders) and the
// link state.
std::vector<Byte> EqPresetBuild(const TEqPresetKind& Kind, const int* BandPos, const int* ChanPos,
                                bool Linked);

// Slider positions and link state of a record: 15 minus each byte, kept within -15 .. 15;
// linked when the link byte has one of its upper four bits set. Bytes a shorter record
// lacks are those of "Defaults".
void EqPresetLoad(const TEqPresetKind& Kind, const std::vector<Byte>& Record, int* BandPos, int* ChanPos,
                  bool& Linked);

// Widens a stored record shorter than WidenBelow(): the stored bytes kept, absent bytes
// 15, channels 3 to 8 copied from channel 1, the link byte 15. Longer records are cut or
// filled with 15 to RecordSize() without other change.
std::vector<Byte> EqPresetWiden(const TEqPresetKind& Kind, const std::vector<Byte>& Stored);

// An entered name: refused when empty or beginning with a blank.
bool EqPresetNameValid(const String& Name);
// The name padded with "_" to eight characters (a character is one UTF-8 sequence).
String EqPresetPadName(const String& Name);
// The name as the duplicate test compares it: ASCII letters a to z upper-cased only.
String EqPresetUpper(const String& Name);
// True when the padded name equals one of Listed, upper-cased both.
bool EqPresetIsDuplicate(const String& Padded, const std::vector<String>& Listed);
