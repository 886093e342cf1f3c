// The equalizer dialogs' numbers without widgets: the gain table, the slider convention,
// the 3-band dialog's five filter gains, the coefficient set of a rate, and the stored
// word of the 15-band dialog's warning and worker priority.
#pragma once
#include "SysTypes.h"

// 31 gains for -15 .. +15 dB: 10^((i - 15) / 20) truncated to three decimals.
extern const Single EqGainTable[31];

// A slider at position p (-15 at the top .. 15) stands for -p dB: this is its table
// index, 15 - p, kept inside the table.
int EqGainIndex(int Position);
inline Single EqSliderGain(int Position) { return EqGainTable[EqGainIndex(Position)]; }

// The five filter gains' table indexes of the 3-band dialog from its LOW, MID and HI
// slider positions: L, (L + M) div 2 and M, (H + M) div 2 and H, the two mixed ones
// trimmed by 5 % toward the middle slider's side and kept at most 30.
void Eq3FilterIndexes(int LowPos, int MidPos, int HiPos, int Out[5]);

// thSr of a sample rate: 1 at 48,000 Hz, 2 at 96,000 Hz, 0 at any other.
Integer EqThSr(Cardinal SampleRate);

// Eq15WarnPrty, one little-endian word: low byte the warning (non-zero shows it), high
// byte the priority (0x00 Normal, 0x0F Higher, 0xF0 Highest).
constexpr Word kEq15WarnPrtyDefault = 0x0FFF;
// Reads the word into the two fields; an unknown high byte leaves Priority as it was.
void Eq15WarnPrtyDecode(Word Value, bool& ShowWarn, Integer& Priority);
// The word stored at close: 0xFF or 0x00, and the byte of priority 4 or 5 (else 0x00).
Word Eq15WarnPrtyEncode(bool ShowWarn, Integer Priority);
// "Reset Warnings": the warning shown again, the priority kept.
inline Word Eq15WarnPrtyResetWarning(Word Value) { return static_cast<Word>(Value | 0x00FF); }
