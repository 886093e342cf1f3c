/*
 * Works out the geometry of the surround room: a pixels-per-foot scale for drawing it, the
 * speakers' positions in feet and their icon corners in pixels, and the labels of the derived
 * speakers, all from the room size and the slider distances. A fixed table gives each of the five
 * layouts its speaker count, channel mask, file suffix and channel order. The remaining helpers
 * turn positions into delays in samples, distances into level factors, and an input name into an
 * output name.
 */
#include "SynthGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "SysUtils.h"

// The larger side fills 400 pixels: for a 20 × 40 ft room, 400 / 40 = 10 pixels per foot. A room
// with no positive side gets a scale of 0.
Single RoomScaleFact(Integer RmWidth, Integer RmDepth) {
  const Integer M = RmDepth > RmWidth ? RmDepth : RmWidth;
  return M > 0 ? static_cast<Single>(400.0L / M) : 0.0f;
}

Single RoomGridScaleFact(Integer RmWidth, Integer RmDepth) {
  const Integer M = RmDepth > RmWidth ? RmDepth : RmWidth;
  // The larger side over 10, e.g. 40 ft gives 4.0.
  return static_cast<Single>(M / 10.0L);
}

Integer RoomPixels(Integer Feet, Single ScaleFact) {
  // Ties go to even: 15 ft at 2.5 pixels per foot gives 37.5, which rounds to 38.
  return static_cast<Integer>(std::llrint(static_cast<Extended>(Feet) * static_cast<Extended>(ScaleFact)));
}

void CalcSpkrLoc(Integer W, Integer D, Single S, const TSpkrSliders& Sl, int Layout, bool LFSReverse,
                 TSpkrLocArray& Loc, TSpkrTexts& Texts) {
  // Reset first, so the speakers a layout lacks keep zero positions and empty texts.
  Loc = {};
  Texts = {};
  const Integer PW = RoomPixels(W, S), PD = RoomPixels(D, S);
  auto R = [&](Integer v) { return RoomPixels(v, S); };
  // Positions are in feet from the left and front walls. Left and Top place an icon offset from
  // the speaker by -6 / -11 pixels (-1 at the back) and kept within 1 pixel of the edges, or
  // within 13 pixels of the right or bottom edge.
  auto& fl = Loc[spFL];
  fl.X = Sl.FLLW;
  fl.Y = Sl.FLFW;
  fl.Left = std::max(R(fl.X) - 6, 1);
  fl.Top = std::max(R(fl.Y) - 11, 1);
  auto& fr = Loc[spFR];
  fr.X = W - Sl.FRRW;
  fr.Y = Sl.FRFW;
  fr.Left = std::min(R(fr.X) - 6, PW - 13);
  fr.Top = std::max(R(fr.Y) - 11, 1);
  // Layouts 1 to 4 contain FC, BL and BR, and only layouts 3 and 4 contain SL and SR, as in
  // kLayouts.
  const bool surround = Layout >= 1;
  if (surround) {
    auto& fc = Loc[spFC];
    fc.X = W / 2;
    fc.Y = (fl.Y + fr.Y) / 2;
    fc.Left = std::max(R(fc.X) - 6, 0);
    fc.Top = std::max(R(fc.Y) - 11, 1);
    Texts.FCLWSTxt = IntToStr(fc.X) + " ft.";
    Texts.FCFWSTxt = IntToStr(fc.Y) + " ft.";
    Texts.FCSet = true;
  }
  if (LayoutHas(Layout, spLFS)) {
    auto& lf = Loc[spLFS];
    // Halfway between the front-left speaker and the centre line, or, reversed, between the centre
    // and the front-right speaker. For W = 30 and 4 ft from each wall, X is 9, or 20 reversed,
    // which is shown as 10 ft from the right wall.
    lf.X = LFSReverse ? W / 2 + std::abs(fr.X - W / 2) / 2 : fl.X + std::abs(W / 2 - fl.X) / 2;
    lf.Y = (fl.Y + fr.Y) / 2;
    lf.Left = std::min(std::max(R(lf.X) - 6, 0), PW - 13);
    lf.Top = std::max(R(lf.Y) - 11, 1);
    Texts.LFSSTxt1 = LFSReverse ? "Distance to Right Wall:" : "Distance to Left Wall:";
    Texts.LFSLWSTxt = IntToStr(LFSReverse ? W - lf.X : lf.X) + " ft.";
    Texts.LFSFWSTxt = IntToStr(lf.Y) + " ft.";
    Texts.LFSSet = true;
  }
  if (surround) {
    auto& bl = Loc[spBL];
    bl.X = Sl.BLLW;
    bl.Y = D - Sl.BLBW;
    bl.Left = std::max(R(bl.X) - 6, 1);
    bl.Top = std::min(R(bl.Y) - 1, PD - 13);
    auto& br = Loc[spBR];
    br.X = W - Sl.BRRW;
    br.Y = D - Sl.BRBW;
    br.Left = std::min(R(br.X) - 6, PW - 13);
    br.Top = std::min(R(br.Y) - 1, PD - 13);
  }
  if (Layout >= 3) {
    auto& sl = Loc[spSL];
    sl.X = Sl.SLLW;
    // Side speakers sit at half the depth plus the slider offset; their Top is not clamped.
    sl.Y = D / 2 + Sl.SLFW;
    sl.Left = std::max(R(sl.X) - 11, 1);
    sl.Top = R(sl.Y) - 6;
    auto& sr = Loc[spSR];
    sr.X = W - Sl.SRRW;
    sr.Y = D / 2 + Sl.SRFW;
    sr.Left = std::min(R(sr.X) - 1, PW - 13);
    sr.Top = R(sr.Y) - 6;
  }
}

namespace {
// Each mask is the OR of its speakers' bits in kMasks (e.g. 0x0B = FL | FR | LFS), and each order
// is ascending by mask.
const TSynthLayout kLayouts[5] = {{3, 0x0B, "_21", {spFL, spFR, spLFS}},
                                  {5, 0x37, "_50", {spFL, spFR, spFC, spBL, spBR}},
                                  {6, 0x3F, "_51", {spFL, spFR, spFC, spLFS, spBL, spBR}},
                                  {7, 0x637, "_70", {spFL, spFR, spFC, spBL, spBR, spSL, spSR}},
                                  {8, 0x63F, "_71", {spFL, spFR, spFC, spLFS, spBL, spBR, spSL, spSR}}};
// The WAVE_FORMAT_EXTENSIBLE speaker bits, indexed by TSpkr.
const std::uint32_t kMasks[kSpkrCount] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x200, 0x400};
const char* const kPrefixes[kSpkrCount] = {"~FL_", "~FR_", "~FC_", "~LFS_", "~BL_", "~BR_", "~SL_", "~SR_"};
}  // namespace

// An out-of-range layout is clamped to the nearest one, e.g. 9 gives layout 4.
const TSynthLayout& SynthLayout(int Layout) { return kLayouts[std::clamp(Layout, 0, 4)]; }

bool LayoutHas(int Layout, TSpkr Speaker) {
  const auto& l = SynthLayout(Layout);
  return std::find(l.Order, l.Order + l.Count, Speaker) != l.Order + l.Count;
}

std::uint32_t SpkrMask(TSpkr Speaker) { return kMasks[Speaker]; }
const char* SpkrPrefix(TSpkr Speaker) { return kPrefixes[Speaker]; }

// The distance in feet at 1,100 ft per second, rounded to samples: 11 ft at 44,100 Hz gives 441.
Integer SpkrDelay(const TSpkrLoc& A, const TSpkrLoc& B, Cardinal SampleRate) {
  const double D1 = A.X - B.X, D2 = A.Y - B.Y;
  const double D = std::sqrt(D1 * D1 + D2 * D2);
  const double inv = 1.0 / 1100.0;
  return static_cast<Integer>(std::llrint(static_cast<Extended>(D) * inv * SampleRate));
}

double BackLevel(Integer d) {
  // Steps by distance, e.g. 60 gives 0.707.
  return d < 25 ? 0.891 : d < 50 ? 0.794 : d < 75 ? 0.707 : d < 100 ? 0.63 : d < 150 ? 0.562 : 0.501;
}

double SideLevel(Integer RmDepth) {
  // Steps by half the depth, e.g. a depth of 80 gives 40, so 0.794.
  const Integer h = RmDepth / 2;
  return h < 25 ? 0.891 : h < 50 ? 0.794 : h < 75 ? 0.707 : 0.63;
}

String SynthOutputName(const String& FileName, const char* Suffix) {
  const String up = UpperCase(FileName);
  const auto at = up.find(".WAV");
  String out = FileName;
  // Inserts the suffix before the first ".WAV" in any letter case, e.g. "take.wav" with "_51"
  // gives "take_51.wav". A name with no ".WAV" gets the suffix at its start.
  out.insert(at == String::npos ? 0 : at, Suffix);
  return out;
}
