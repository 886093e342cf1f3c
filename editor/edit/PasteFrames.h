// The paste of the internal clipboard into the working file: the fourteen (clipboard, file)
// layout cases, the bytes an Insert adds, and the new file built from the file's bytes and
// the clipboard's frames. Plain functions over byte spans, no widgets.
#pragma once
#include <cstddef>
#include <cstdint>

#include "WaveHeader.h"

namespace edit {

// The case number (1..14) of a clipboard layout pasted into a file layout; 0 for a pair
// the table does not list.
int PasteCaseOf(TReadType Clip, TReadType File);
// Whether the pasted frames of a case are one block of clipboard bytes.
bool PasteIsBlockCopy(int Case, bool Insert);

struct TPasteLayout {
  TReadType ClipRt = M16, FileRt = M16;
  int ClipChans = 1, FileChans = 1;
  std::size_t ClipAlign = 2, FileAlign = 2;
};

// Bytes an Insert of C clipboard bytes adds, by the case's formula; -1 for case 12 (no
// Insert) or an unknown case.
std::int64_t PasteInsertBytes(int Case, std::uint64_t C, int ClipChans, int FileChans);

// One output frame: c is the clipboard frame, w the file frame at the same place (read by
// Overwrite only), s and o the chosen source and output items.
void BuildPasteFrame(int Case, bool Insert, const TPasteLayout& L, int S, int O, const std::uint8_t* C,
                     const std::uint8_t* W, std::uint8_t* Out);

struct TPasteJob {
  int Case = 0;
  bool Insert = false;
  int S = 0, O = 0;
  TPasteLayout L;
};

// How many bytes the build writes (the first From bytes, the pasted frames and the rest of
// the file); the caller compares it with the new size before building.
std::uint64_t PasteWrittenBytes(const TPasteJob& Job, std::uint64_t N, std::uint64_t From, std::uint64_t C);
// True when an Overwrite would read file frames past the end of the N bytes.
bool PasteOverwritePastEnd(const TPasteJob& Job, std::uint64_t N, std::uint64_t From, std::uint64_t C);

// Builds the new file into Out (PasteWrittenBytes bytes): Work's first From bytes, the
// pasted frames, then the rest of Work. Overwrite must not reach past the end.
void BuildPastedFile(const TPasteJob& Job, const std::uint8_t* Work, std::uint64_t N, std::uint64_t From,
                     const std::uint8_t* Clip, std::uint64_t C, std::uint8_t* Out);

// Whether the file takes the pasted frames where it is: an Insert (the room made first), or an
// Overwrite of one block. An Overwrite frame by frame reads the frames it replaces and is
// built into a new file.
bool PasteInPlace(const TPasteJob& Job);
// The pasted frames written at At, in a file that PasteInPlace takes (an Insert's room made).
void PasteFramesInPlace(const TPasteJob& Job, std::uint8_t* At, const std::uint8_t* Clip, std::uint64_t C);

}  // namespace edit
