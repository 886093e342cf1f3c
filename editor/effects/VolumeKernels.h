// Set volume's arithmetic over frame spans: a whole-percentage gain per channel, and the
// peak scan that suggests the largest gain keeping each peak within full scale.
#pragma once
#include <cstdint>

#include "EffectLayout.h"

// Trunc(v x g / 100) per channel: the product exact as an integer (a 24-bit sample times 300
// needs more than 32 bits), the division in extended precision; saturated and counted.
// Gains are percentages (minus the slider positions).
void SetVolRun(const Integer (&Gains)[kEffectChannels], const TEffectLayout& L, const std::uint8_t* In,
               std::uint8_t* Out, Int64 Frames, TEffectClips& Clips);

// Running peaks of a scan: magnitudes per channel and how many samples reached full scale.
struct TPeakScan {
  Integer IntMaxValArray[kEffectChannels] = {};
  Cardinal FullCount[kEffectChannels] = {};  // samples at full scale, per channel
  bool YelArray[kEffectChannels] = {};       // the channel reached full scale
};
// Full scale of a layout: 127, 32,767 or 8,388,607.
Integer PeakFullScale(TReadType ReadType);
// Scans Frames frames at In. The negative limit counts as full scale, of each channel alone.
void PeakScanRun(TPeakScan& Scan, const TEffectLayout& L, const std::uint8_t* In, Int64 Frames);

// The suggested slider positions (minus the gain in percent). Linked: one gain for every
// channel from the largest peak. FullScaleFound: some peak reached full scale, which gives
// -100 (100 %) for the channels concerned (all when linked).
struct TGainSuggestion {
  Integer Positions[kEffectChannels] = {};
  bool FullScaleFound = false;
};
// Position for one peak below full scale: Trunc((F / p) x -100 as a single), at least -300;
// a silent channel (p = 0) gets -300.
Integer SuggestedPosition(Integer Peak, Integer FullScale);
TGainSuggestion SuggestGains(const TPeakScan& Scan, int Channels, Integer FullScale, bool Linked);
