// The mixer window's rules that need no widgets: which popup items are on, the lane panel
// geometry, the time under the pointer, the sizes of expansions, new outputs and previews,
// the memory test, and the private folder of work files.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "LockedFolder.h"
#include "MxrTypes.h"

// What plays now: nothing, a lane, or the output.
enum class TMxrPlaying { None, Lane, Output };

struct TMxrLaneState {
  bool Open = false;
  bool ChBtnEnabled = false;  // the lane is on the output
  bool Selected = false;
  bool FadeMark = false;  // FadeInLen or FadeOutLen set
  bool Applied = false;   // the fades were applied
  bool HasRange = false;  // SelStart differs from SelEnd
};

struct TMxrLaneMenu {
  bool SetCurrent = true;  // the popup makes its lane the current one
  bool Open = false, Close = false, Play = false, Select = false, SelectAll = false, Apply = false,
       Reset = false, AddtoOutput = false;
};
// The lane popup's items. While anything plays the current lane stays and only the Stop of
// a playing lane is offered.
TMxrLaneMenu MxrLanePopup(const TMxrLaneState& Lane, TMxrPlaying Playing);

struct TMxrOutMenu {
  bool OutApply = false, Reset = false, Restore = false, Expand = false, Play = false;
};
// The output popup's items; Restorable: the output differs from its file (mixed, expanded) or
// its picture is cut short; RouteOpen: the output route opened at activation. While anything
// plays only the output's own Stop is offered.
TMxrOutMenu MxrOutPopup(bool AnyPlaced, bool AnyChBtn, bool Restorable, bool RouteOpen, TMxrPlaying Playing);

// V: distance between two lane panels, H: their height, for a client height.
struct TMxrLaneGeometry {
  int V = 0;
  int H = 0;
};
TMxrLaneGeometry MxrLaneGeometry(int ClientHeight);

// "Mouse Location (Seconds): s.t" for column X; none when X x HFactor is 0 (or no rate).
std::optional<std::string> MxrLocationText(int X, std::uint32_t HFactor, std::uint32_t SampleRate);

// Add to Output: the frames to add when the output (whole file, OutSize bytes) is shorter
// than the lane plus one frame; none when it is long enough.
std::optional<std::uint32_t> MxrAddToOutputCount(std::int64_t OutSize, std::int64_t LaneSize, int BlockAlign,
                                                 std::uint32_t SampleRate);

// An expansion entry: frames for Number samples or milliseconds; none for a negative number.
std::optional<std::uint32_t> MxrExpandCount(std::int64_t Number, bool Milliseconds, std::uint32_t SampleRate);
// True when a file of Size bytes fits a wave header's 32-bit sizes.
bool MxrFitsWaveSizes(std::uint64_t Size);
extern const char* const kMxrTooLargeText;

// The unit conversions of the expansion dialog.
std::int64_t MxrSamplesToMs(std::int64_t Samples, std::uint32_t SRate);  // 0 shows as 1
std::int64_t MxrMsToSamples(std::int64_t Ms, std::uint32_t SRate);

// A whole number of the length or expansion edits: digits with an optional sign.
std::optional<std::int64_t> MxrParseInt(const std::string& Text);
// Seconds of a new output: 0 means 240; a negative number counts as no number.
std::optional<std::uint32_t> MxrNewFileSeconds(const std::string& Text);

// FileFitsMemory: Factor x Size below (free div 10) x 9, in 64 bits.
bool MxrFitsMemory(std::uint64_t Size, std::uint64_t Factor, std::uint64_t FreePhys, int Ninths = 9);

// The preview window around a lane: output frames [Ws, We], N = We - Ws.
struct TMxrPreviewWindow {
  std::uint32_t Ws = 1;
  std::uint32_t We = 0;
  std::uint32_t N = 0;
};
TMxrPreviewWindow MxrPreviewWindow(std::uint32_t LaneStart, std::uint64_t LaneFrames,
                                   std::uint32_t SampleRate, std::uint64_t OutFrames);

// The folder the mixer's work folders go in: the temporary folder, or the system's when that
// folder is missing.
std::string MxrWorkBase(const std::string& TmpDir);
// Removes the work folders in MxrWorkBase(TmpDir) that no running editor holds: those of an
// editor that was killed. A folder another running editor uses stays.
void MxrRemoveLeftWorkDirs(const std::string& TmpDir);

// The window's private folder of work files, "kv2mixer-" and six characters in MxrWorkBase,
// locked while the window has it (platform/rtl/LockedFolder.h): an editor ended by SIGTERM
// removes it, and a start after one that was killed does. The work files keep their "~" names
// inside it; Remove deletes the folder with everything in it.
class TMxrWorkDir {
 public:
  // Also removes the folders that killed editors left in the same place. False, with errno set,
  // when no folder can be made.
  bool Create(const std::string& TmpDir);
  const std::string& Path() const { return FDir.Path(); }
  // Path + "/" + Name.
  std::string File(const std::string& Name) const;
  // Path + "/~" + Digit + the name part of FileName.
  std::string WorkFile(int Digit, const std::string& FileName) const;
  void Remove() { FDir.Remove(); }

 private:
  TLockedFolder FDir;
};
