// The surround set-up's geometry without widgets: speaker positions in feet and their
// markers in the room picture (CalcSpkrLoc), the scale, the delays between speakers, the
// level tables of the back and side channels, and the layouts with their masks, channel
// orders and file-name suffixes.
#pragma once
#include <array>
#include <cstdint>

#include "SysTypes.h"

enum TSpkr { spFL = 0, spFR, spFC, spLFS, spBL, spBR, spSL, spSR, kSpkrCount };

// One SpkrLoc entry: feet from the left wall, feet from the front wall, marker left and top.
struct TSpkrLoc {
  Integer X = 0, Y = 0, Left = 0, Top = 0;
};
using TSpkrLocArray = std::array<TSpkrLoc, kSpkrCount>;

// The twelve position sliders' values.
struct TSpkrSliders {
  Integer FLLW = 1, FLFW = 1, FRRW = 1, FRFW = 1;
  Integer SLLW = 1, SLFW = 0, SRRW = 1, SRFW = 0;
  Integer BLLW = 1, BLBW = 1, BRRW = 1, BRBW = 1;
};

// The scale of a room: the larger dimension spans 400 pixels (the width when equal).
Single RoomScaleFact(Integer RmWidth, Integer RmDepth);
Single RoomGridScaleFact(Integer RmWidth, Integer RmDepth);
// x times the scale, rounded to the nearest integer, halves to even.
Integer RoomPixels(Integer Feet, Single ScaleFact);

// What CalcSpkrLoc fills besides SpkrLoc: the centre and subwoofer panels' texts.
struct TSpkrTexts {
  String FCLWSTxt, FCFWSTxt;
  String LFSSTxt1, LFSLWSTxt, LFSFWSTxt;
  bool FCSet = false, LFSSet = false;
};

void CalcSpkrLoc(Integer W, Integer D, Single S, const TSpkrSliders& Sl, int Layout, bool LFSReverse,
                 TSpkrLocArray& Loc, TSpkrTexts& Texts);

// Layout (ChRGrp index 0..4): which speakers, in the output's interleave order.
struct TSynthLayout {
  int Count;
  std::uint32_t Mask;
  const char* Suffix;
  TSpkr Order[8];
};
const TSynthLayout& SynthLayout(int Layout);
bool LayoutHas(int Layout, TSpkr Speaker);
// Channel mask of each temporary; prefix of its file name ("~FL_" ...).
std::uint32_t SpkrMask(TSpkr Speaker);
const char* SpkrPrefix(TSpkr Speaker);

// round(distance x (1/1100 held as a double) x rate), distance sqrt(dx^2 + dy^2) as a double.
Integer SpkrDelay(const TSpkrLoc& A, const TSpkrLoc& B, Cardinal SampleRate);

// The level factors of the back and side channels by room depth in feet.
double BackLevel(Integer RmDepth);
double SideLevel(Integer RmDepth);

// The save dialog's proposal: the suffix inserted before the first ".WAV" (any case), or at
// the start of a name without it.
String SynthOutputName(const String& FileName, const char* Suffix);
