/*
 * Widget-free arithmetic for the equalizer dialogs: clamped slider-to-table indexes, the 3-band
 * dialog's blended filter indexes, a sample-rate code, and packing of the 15-band warning and
 * priority word.
 */
#include "EqDialogTables.h"

const Single EqGainTable[31] = {0.177f, 0.199f, 0.223f, 0.251f, 0.281f, 0.316f, 0.354f, 0.398f,
                                0.446f, 0.501f, 0.562f, 0.630f, 0.707f, 0.794f, 0.891f, 1.000f,
                                1.122f, 1.258f, 1.412f, 1.584f, 1.778f, 1.995f, 2.238f, 2.511f,
                                2.818f, 3.162f, 3.548f, 3.981f, 4.466f, 5.011f, 5.623f};

// Example: position -15 gives 30, the top of the table; 20 would give -5, clamped to 0.
int EqGainIndex(int Position) {
  const int i = 15 - Position;
  return i < 0 ? 0 : (i > 30 ? 30 : i);
}

namespace {

// Integer division truncates both steps: Outer 30, Mid 28 averages 29, and since Mid < Outer gives
// 29 * 95 / 100 = 27; Outer 10, Mid 20 gives 15 * 105 / 100 = 15.
int Eq3Mixed(int Outer, int Mid) {
  int g = (Outer + Mid) / 2;
  g = Mid < Outer ? g * 95 / 100 : g * 105 / 100;
  return g > 30 ? 30 : g;
}

}  // namespace

void Eq3FilterIndexes(int LowPos, int MidPos, int HiPos, int Out[5]) {
  const int l = EqGainIndex(LowPos), m = EqGainIndex(MidPos), h = EqGainIndex(HiPos);
  Out[0] = l;
  Out[1] = Eq3Mixed(l, m);
  Out[2] = m;
  Out[3] = Eq3Mixed(h, m);
  Out[4] = h;
}

Integer EqThSr(Cardinal SampleRate) {
  if (SampleRate == 48000) return 1;
  if (SampleRate == 96000) return 2;
  return 0;
}

void Eq15WarnPrtyDecode(Word Value, bool& ShowWarn, Integer& Priority) {
  ShowWarn = (Value & 0xFF) != 0;
  switch (Value >> 8) {
    case 0x00:
      Priority = 3;
      break;
    case 0x0F:
      Priority = 4;
      break;
    case 0xF0:
      Priority = 5;
      break;
    default:
      break;
  }
}

// Example: ShowWarn true with Priority 4 gives 0x0FFF, the stored default; priority 3 or any other
// gives a high byte of 0.
Word Eq15WarnPrtyEncode(bool ShowWarn, Integer Priority) {
  const Word high = Priority == 4 ? 0x0F : (Priority == 5 ? 0xF0 : 0x00);
  return static_cast<Word>(high << 8 | (ShowWarn ? 0xFF : 0x00));
}
