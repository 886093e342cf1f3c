/*
 * Holds the widget-free rules of the mixer window: which popup items the lane and output menus
 * enable, the lane panel geometry and the time under the pointer. It also covers the frame counts
 * for adding to the output, expanding and previewing, the unit conversions and number parsing, and
 * a memory test. Only the work-folder functions touch the file system; they all resolve their
 * place through MxrWorkBase and go through the locked-folder calls.
 */
#include "MxrModel.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>

const char* const kMxrTooLargeText =
    "The result would be larger than a wave file can hold (4 GB) !\n\rAborting....";

TMxrLaneMenu MxrLanePopup(const TMxrLaneState& L, TMxrPlaying Playing) {
  TMxrLaneMenu m;
  // While something plays, the current lane stays. A lane's Play item then serves as its Stop, and
  // during output playback no lane item is on.
  if (Playing != TMxrPlaying::None) {
    m.SetCurrent = false;
    m.Play = Playing == TMxrPlaying::Lane;
    return m;
  }
  if (!L.Open) {
    m.Open = true;
    return m;
  }
  m.Close = true;
  m.Play = true;
  // The branches run from most to least advanced lane state: on the output; selected with fades
  // not yet applied; selected; otherwise only the selection items.
  if (L.ChBtnEnabled) {
    m.Reset = true;
  } else if (L.Selected && L.FadeMark && !L.Applied) {
    m.Apply = true;
    m.Reset = true;
  } else if (L.Selected) {
    m.Reset = true;
    m.AddtoOutput = true;
  } else {
    m.Select = L.HasRange;
    m.SelectAll = true;
  }
  return m;
}

TMxrOutMenu MxrOutPopup(bool AnyPlaced, bool AnyChBtn, bool Restorable, bool RouteOpen, TMxrPlaying Playing) {
  TMxrOutMenu m;
  // While anything plays only its Stop is offered: nothing may free or rewrite what plays.
  if (Playing == TMxrPlaying::Lane) return m;
  if (Playing == TMxrPlaying::Output) {
    m.Play = true;
    return m;
  }
  m.OutApply = m.Reset = AnyPlaced || AnyChBtn;
  m.Restore = Restorable;
  m.Expand = true;
  m.Play = RouteOpen;
  return m;
}

TMxrLaneGeometry MxrLaneGeometry(int ClientHeight) {
  TMxrLaneGeometry g;
  // Example: ClientHeight 485 gives V = 450 / 9 = 50 and H = 45.
  g.V = (ClientHeight - 35) / 9;
  g.H = g.V - 5;
  return g;
}

std::optional<std::string> MxrLocationText(int X, std::uint32_t HFactor, std::uint32_t SampleRate) {
  const std::uint32_t f = static_cast<std::uint32_t>(X) * HFactor;
  // Rates below 10 are refused because SampleRate / 10 would be 0 and the division below would
  // fail.
  if (f == 0 || SampleRate < 10) return std::nullopt;
  const std::uint32_t s = f / SampleRate;
  // t is the tenths digit. Example at 44100 Hz: f = 150000 gives s = 3 and t = 150000 / 4410 - 30
  // = 4, shown as 3.4.
  const std::uint32_t t = f / (SampleRate / 10) - 10 * s;
  return "Mouse Location (Seconds): " + std::to_string(s) + "." + std::to_string(t);
}

std::optional<std::uint32_t> MxrAddToOutputCount(std::int64_t OutSize, std::int64_t LaneSize, int BlockAlign,
                                                 std::uint32_t SampleRate) {
  // The count covers the shortfall, plus one frame, plus one second. Example: OutSize 1000,
  // LaneSize 2000, BlockAlign 4 and rate 100 give (2000 + 4 + 400 - 1000) / 4 = 351.
  if (BlockAlign <= 0 || OutSize - BlockAlign >= LaneSize) return std::nullopt;
  const std::int64_t n =
      (LaneSize + BlockAlign + std::int64_t{SampleRate} * BlockAlign - OutSize) / BlockAlign;
  return static_cast<std::uint32_t>(n);
}

std::optional<std::uint32_t> MxrExpandCount(std::int64_t Number, bool Milliseconds,
                                            std::uint32_t SampleRate) {
  if (Number < 0) return std::nullopt;
  // Example: 1500 ms at 44100 Hz gives 66150 frames.
  const std::int64_t n = Milliseconds ? Number * std::int64_t{SampleRate} / 1000 : Number;
  if (n > 0xFFFFFFFFll) return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

bool MxrFitsWaveSizes(std::uint64_t Size) { return Size <= 0xFFFFFFFFull; }

std::int64_t MxrSamplesToMs(std::int64_t Samples, std::uint32_t SRate) {
  if (SRate == 0) return 1;
  const std::int64_t ms = Samples * 1000 / SRate;
  // A length shorter than a millisecond, such as 10 samples at 44100 Hz, still shows as 1.
  return ms == 0 ? 1 : ms;
}

std::int64_t MxrMsToSamples(std::int64_t Ms, std::uint32_t SRate) { return Ms * std::int64_t{SRate} / 1000; }

std::optional<std::int64_t> MxrParseInt(const std::string& Text) {
  std::size_t i = 0;
  while (i < Text.size() && Text[i] == ' ') ++i;
  std::size_t j = Text.size();
  while (j > i && Text[j - 1] == ' ') --j;
  const std::string t = Text.substr(i, j - i);
  // At most 18 characters, sign included, keeps every accepted value within std::stoll's range.
  // Only spaces are trimmed, not tabs.
  if (t.empty() || t.size() > 18) return std::nullopt;
  std::size_t k = t[0] == '-' || t[0] == '+' ? 1 : 0;
  if (k == t.size()) return std::nullopt;
  for (std::size_t p = k; p < t.size(); ++p)
    if (!std::isdigit(static_cast<unsigned char>(t[p]))) return std::nullopt;
  return std::stoll(t);
}

std::optional<std::uint32_t> MxrNewFileSeconds(const std::string& Text) {
  const auto n = MxrParseInt(Text);
  if (!n || *n < 0 || *n > 0xFFFFFFFFll) return std::nullopt;
  return *n == 0 ? 240u : static_cast<std::uint32_t>(*n);
}

bool MxrFitsMemory(std::uint64_t Size, std::uint64_t Factor, std::uint64_t FreePhys, int Ninths) {
  // Taken in 128 bits so that Size times Factor cannot wrap. Example: FreePhys 1000 with 9 ninths
  // allows less than 900, so Size 100 at Factor 9 fails.
  const unsigned __int128 need = static_cast<unsigned __int128>(Size) * Factor;
  return need < static_cast<unsigned __int128>(FreePhys / 10) * static_cast<unsigned>(Ninths);
}

TMxrPreviewWindow MxrPreviewWindow(std::uint32_t LaneStart, std::uint64_t LaneFrames,
                                   std::uint32_t SampleRate, std::uint64_t OutFrames) {
  TMxrPreviewWindow w;
  const std::int64_t ws = std::int64_t{LaneStart} - 2 * std::int64_t{SampleRate};
  // A lane starting within two seconds of the beginning clamps Ws to frame 1, not 0.
  w.Ws = ws > 0 ? static_cast<std::uint32_t>(ws) : 1;
  const std::uint64_t laneEnd = LaneFrames + LaneStart;
  const std::uint64_t we = laneEnd + 2ull * SampleRate;
  w.We = static_cast<std::uint32_t>(we < OutFrames ? we : OutFrames);
  // Example: LaneStart 100000, 50000 frames, 44100 Hz and 300000 output frames give Ws 11800, We
  // 238200 and N 226400.
  w.N = w.We > w.Ws ? w.We - w.Ws : 0;
  return w;
}

namespace {
constexpr const char* kMxrWorkPrefix = "kv2mixer-";
constexpr const char* kMxrWorkMarker = "Kelvara2-mixer.lock";
}  // namespace

std::string MxrWorkBase(const std::string& TmpDir) {
  std::string base = TmpDir;
  struct stat st {};
  // TMPDIR itself is not checked. The trimming below keeps a bare "/".
  if (base.empty() || ::stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    const char* t = std::getenv("TMPDIR");
    base = t != nullptr && *t != '\0' ? t : "/tmp";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base;
}

void MxrRemoveLeftWorkDirs(const std::string& TmpDir) {
  RemoveUnheldFolders(MxrWorkBase(TmpDir), kMxrWorkPrefix, kMxrWorkMarker);
}

bool TMxrWorkDir::Create(const std::string& TmpDir) {
  const std::string base = MxrWorkBase(TmpDir);
  // Folders that no running editor holds are cleared before the new one is made.
  RemoveUnheldFolders(base, kMxrWorkPrefix, kMxrWorkMarker);
  return FDir.Create(base, kMxrWorkPrefix, kMxrWorkMarker);
}

std::string TMxrWorkDir::File(const std::string& Name) const { return Path() + "/" + Name; }

std::string TMxrWorkDir::WorkFile(int Digit, const std::string& FileName) const {
  const std::size_t slash = FileName.find_last_of('/');
  const std::string name = slash == std::string::npos ? FileName : FileName.substr(slash + 1);
  // Example: Digit 2 and "/music/take.wav" give Path + "/~2take.wav".
  return Path() + "/~" + std::to_string(Digit) + name;
}
