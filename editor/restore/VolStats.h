// The volume statistics of a selection: per channel (at most eight) the peak magnitude, the
// average magnitude rounded half to even, and the samples at full scale.
#pragma once
#include <cstdint>
#include <functional>

#include "WaveHeader.h"

constexpr int kVolChannels = 8;

// Magnitude of one sample and whether it stands at full scale, by layout.
int VolMagnitude(const std::uint8_t* Sample, TReadType ReadType);
bool VolAtFullScale(int Magnitude, TReadType ReadType);
// Sum / Count rounded to the nearest integer, halves to even (0 for no frames).
std::int64_t VolAverage(std::int64_t Sum, std::int64_t Count);

struct TVolStats {
  int NumChans = 1;
  bool Yel[kVolChannels] = {};
  std::uint32_t MaxCount[kVolChannels] = {};
  int Peak[kVolChannels] = {};
  std::int64_t Avg[kVolChannels] = {};  // the sum of magnitudes until Finish
  std::uint32_t Frames = 0;

  // Channels a frame of this layout holds (PCM: 1 or 2; EXTENSIBLE: NumChans, at most 8).
  static int ChannelsOf(TReadType ReadType, int NumChans);
  void AddFrame(const std::uint8_t* Frame, TReadType ReadType);
  // Turns the sums into averages over the frames read.
  void Finish();
};

// Reads Count frames of BlockAlign bytes from Data + From (never past Size), calling
// OnProgress with each 0-based frame number that is a multiple of 4,000 after that frame.
void ScanVolume(const std::uint8_t* Data, std::int64_t Size, std::int64_t From, std::uint32_t Count,
                int BlockAlign, TReadType ReadType, TVolStats& Stats,
                const std::function<void(std::uint32_t Smp)>& OnProgress);
