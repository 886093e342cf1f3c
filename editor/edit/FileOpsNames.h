// Names and split points of the file-level editing commands: names proposed beside the open
// file, the CD-sector move of a split point, the output names of separated channels and the
// speaker bit read back from such a name. Plain C++ over the standard library only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "WaveSpeakers.h"

namespace fileops {

// Path with Text inserted in front of the first ".WAV" (case ignored, the path keeps its own
// case); in front of the whole path when it holds none.
std::string InsertBeforeWav(const std::string& Path, const std::string& Text);

// True when both names lead to the same file: compared as canonical paths, case-sensitive
// (names of files that do not exist yet are made absolute and normalised).
bool SameFileName(const std::string& A, const std::string& B);

// The cursor moved to the nearest CD-sector boundary (4 bytes a frame, 2,352 a sector).
struct TCdSplit {
  bool Ok = false;             // false: "Can not split a file into smaller than 588 samples !"
  std::uint32_t Cursor = 0;    // the new 1-based cursor frame
  std::int32_t MoveBytes = 0;  // the signed move the message reports
};
TCdSplit CdSectorSplit(std::uint32_t CursorPos, std::uint32_t DataSize);

// The cursor choice: true when the cursor leaves at least one frame on either side.
inline bool CursorSplitOk(std::uint32_t CursorPos, std::uint32_t DataSize, std::uint16_t BlockAlign) {
  return BlockAlign != 0 && CursorPos > 1 && CursorPos < DataSize / BlockAlign;
}

// One output name per channel of a separated file: folder, short speaker name, "_" and the
// file's name. A channel the mask does not name is called "C<k>_" (k from 1).
std::vector<std::string> SeparateOutputNames(const std::string& FileName, const TExtensChansArray& ExtChans,
                                             int NumChannels);

// The speaker bit of a separated channel from the first three characters of its file's name
// (the folder is not looked at); 0 for any other prefix.
std::uint32_t ChanFilePrefix(const std::string& FileName);

}  // namespace fileops
