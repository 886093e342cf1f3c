/*
 * Pastes the internal clipboard into the working file. A (clipboard, file) layout pair is first
 * mapped to a case number, and that case decides whether the pasted frames are one copy of
 * clipboard bytes or are built frame by frame by BuildPasteFrame, with Job.S and Job.O choosing
 * the source and output channel. PasteWrittenBytes and PasteOverwritePastEnd size and bound a
 * build before BuildPastedFile writes it, and PasteFramesInPlace writes straight into a file that
 * PasteInPlace accepts.
 */
#include "PasteFrames.h"

#include <cstring>

#include "EditSamples.h"

namespace edit {

int PasteCaseOf(TReadType Clip, TReadType File) {
  struct Row {
    TReadType Clip, File;
    int Case;
  };
  static constexpr Row kRows[] = {{M8, M8, 1},      {S8, M8, 2},     {M8, S8, 3},     {S8, S8, 4},
                                  {M16, M16, 5},    {S16, M16, 6},   {MC16, M16, 7},  {M16, S16, 8},
                                  {S16, S16, 9},    {MC16, S16, 10}, {M16, MC16, 11}, {S16, MC16, 12},
                                  {MC16, MC16, 13}, {MC24, MC24, 14}};
  for (const Row& r : kRows)
    if (r.Clip == Clip && r.File == File) return r.Case;
  return 0;
}

bool PasteIsBlockCopy(int Case, bool Insert) {
  // Insert copies whole blocks exactly where the two layouts are identical; Overwrite does so only
  // for the mono cases 1 and 5, so other Overwrites keep the file's untouched channels frame by
  // frame.
  if (Insert) return Case == 1 || Case == 4 || Case == 5 || Case == 9 || Case == 13 || Case == 14;
  return Case == 1 || Case == 5;
}

// Case 3 (M8 into S8) doubles: 100 bytes add 200. Case 7 keeps one 2-byte sample per clipboard
// frame: 1,200 bytes of 6 channels add 200.
std::int64_t PasteInsertBytes(int Case, std::uint64_t C, int ClipChans, int FileChans) {
  const auto c = static_cast<std::int64_t>(C);
  switch (Case) {
    case 1:
    case 4:
    case 5:
    case 9:
    case 13:
    case 14:
      return c;
    case 2:
    case 6:
      return c / 2;
    case 3:
    case 8:
      return c * 2;
    case 7:
      return c / ClipChans;
    case 10:
      return (c / ClipChans) * 2;
    case 11:
      return c * FileChans;
    default:
      return -1;
  }
}

void BuildPasteFrame(int Case, bool Insert, const TPasteLayout& L, int S, int O, const std::uint8_t* C,
                     const std::uint8_t* W, std::uint8_t* Out) {
  // b is the size of one file sample; put copies clipboard item from into output item ch.
  const std::size_t b = static_cast<std::size_t>(SampleBytes(L.FileRt));
  const int n = L.FileChans;
  auto put = [&](int ch, int from) { std::memcpy(Out + ch * b, C + from * b, b); };
  auto putAll = [&](int from) {
    for (int k = 0; k < n; ++k) put(k, from);
  };
  // An Overwrite starts from the file frame, so every channel not written below keeps its file
  // sample.
  if (!Insert && W != nullptr) std::memcpy(Out, W, L.FileAlign);
  switch (Case) {
    case 2:
    case 6:
    case 7:
      put(0, S);
      break;
    case 3:
    case 8:
      // A mono clip into a stereo file goes to both channels on Insert or when O is 2, else only
      // to channel O.
      if (Insert || O == 2)
        putAll(0);
      else
        put(O, 0);
      break;
    case 4:
    case 9:
      // S of 2 copies the whole stereo frame; 0 or 1 copies that channel onto itself.
      if (S == 2)
        std::memcpy(Out, C, L.FileAlign);
      else
        put(S, S);
      break;
    case 10:
      if (Insert || O == 2)
        putAll(S);
      else
        put(O, S);
      break;
    case 11:
      // An output item past the file's channels means all channels get the clip sample.
      if (!Insert && O < n)
        put(O, 0);
      else
        putAll(0);
      break;
    case 12:
      if (O < n)
        put(O, S);
      else
        putAll(S);
      break;
    case 13:
      if (O < n)
        put(O, S);
      else
        std::memcpy(Out, C, L.FileAlign);
      break;
    case 14:
      if (O < n)
        put(S, S);
      else
        std::memcpy(Out, C, L.FileAlign);
      break;
    default:
      break;
  }
}

namespace {
std::uint64_t PasteFramesOf(const TPasteJob& Job, std::uint64_t C) {
  // Whole clipboard frames only, with a trailing partial frame dropped; a zero ClipAlign gives
  // none.
  return Job.L.ClipAlign == 0 ? 0 : C / Job.L.ClipAlign;
}
}  // namespace

bool PasteOverwritePastEnd(const TPasteJob& Job, std::uint64_t N, std::uint64_t From, std::uint64_t C) {
  if (Job.Insert) return false;
  const std::uint64_t span = PasteIsBlockCopy(Job.Case, false) ? C : PasteFramesOf(Job, C) * Job.L.FileAlign;
  // Checking From > N first keeps N - From from wrapping.
  return From > N || span > N - From;
}

// Insert, N 1000, From 400, case 3 with 100 clipboard bytes of 1-byte frames into 2-byte frames:
// pasted 200, consumed 0, total 400 + 200 + 600 = 1200. An Overwrite of case 1 consumes what it
// pastes and keeps 1000.
std::uint64_t PasteWrittenBytes(const TPasteJob& Job, std::uint64_t N, std::uint64_t From, std::uint64_t C) {
  const std::uint64_t head = From < N ? From : N;
  std::uint64_t pasted = 0, consumed = 0;
  if (PasteIsBlockCopy(Job.Case, Job.Insert)) {
    pasted = C;
    consumed = Job.Insert ? 0 : C;
  } else {
    pasted = PasteFramesOf(Job, C) * Job.L.FileAlign;
    consumed = Job.Insert ? 0 : pasted;
  }
  const std::uint64_t readPos = head + consumed;
  return head + pasted + (readPos < N ? N - readPos : 0);
}

namespace {
// The pasted frames at Out; W the file frames they replace (read by Overwrite only). Returns
// the bytes written.
std::uint64_t WritePasted(const TPasteJob& Job, const std::uint8_t* W, const std::uint8_t* Clip, std::uint64_t C,
                          std::uint8_t* Out) {
  if (PasteIsBlockCopy(Job.Case, Job.Insert)) {
    std::memcpy(Out, Clip, C);
    return C;
  }
  const std::uint64_t frames = PasteFramesOf(Job, C);
  for (std::uint64_t f = 0; f < frames; ++f)
    BuildPasteFrame(Job.Case, Job.Insert, Job.L, Job.S, Job.O, Clip + f * Job.L.ClipAlign,
                    Job.Insert ? nullptr : W + f * Job.L.FileAlign, Out + f * Job.L.FileAlign);
  return frames * Job.L.FileAlign;
}
}  // namespace

void BuildPastedFile(const TPasteJob& Job, const std::uint8_t* Work, std::uint64_t N, std::uint64_t From,
                     const std::uint8_t* Clip, std::uint64_t C, std::uint8_t* Out) {
  const std::uint64_t head = From < N ? From : N;
  // From beyond N is clamped, so the paste lands at the end of the file.
  std::memcpy(Out, Work, head);
  const std::uint64_t pasted = WritePasted(Job, Work + head, Clip, C, Out + head);
  // in is where the tail resumes in Work: right after head for Insert, after the replaced bytes
  // for Overwrite.
  const std::uint64_t in = head + (Job.Insert ? 0 : pasted);
  if (in < N) std::memcpy(Out + head + pasted, Work + in, N - in);
}

bool PasteInPlace(const TPasteJob& Job) { return Job.Insert || PasteIsBlockCopy(Job.Case, false); }

void PasteFramesInPlace(const TPasteJob& Job, std::uint8_t* At, const std::uint8_t* Clip, std::uint64_t C) {
  // At serves as both the replaced file frames and the destination.
  WritePasted(Job, At, Clip, C, At);
}

}  // namespace edit
