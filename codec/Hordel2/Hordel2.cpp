// Hordel2: the MP3 decoder library's entry points. One decoder state per process, used from one
// thread at a time, as both programs do.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "BandEq.h"
#include "CodecContract.h"
#include "CodecOutFile.h"
#include "FdReader.h"
#include "Mp3Source.h"
#include "TagFields.h"
#include "WaveHeader.h"

#define HORDEL2_API extern "C" __attribute__((visibility("default")))

namespace hordel2 {

namespace {

struct DecoderState {
  TDecGfp Rec{};
  bool Initialised = false;
  int InFd = -1;
  Mp3Source Source;
  BandEq Eq;
  std::unique_ptr<CodecOutFile> Out;
  // A rewind that could not read the file left the play stream nowhere: the next chunk starts it
  // afresh, so playing works again once the disk reads.
  bool PlayLost = false;
  // The decoder stopped before the end after handing out what it had, or a seek landed nowhere:
  // the next chunk says so, with the system's reason when the file could not be read.
  bool PlayFailed = false;
  int PlayFailedReadError = 0;
};

DecoderState& State() {
  // The record must outlive any pointer a program kept: it lives as long as the library.
  static DecoderState s;
  return s;
}

// The program closes hInFile itself when it closes a file and then sets the slot to 0; the
// descriptor is ours to close only while the slot still shows it.
void CloseInput(DecoderState& s) {
  s.Source.Close();
  if (s.InFd >= 0 && s.Rec.hInFile == s.InFd) {
    ::close(s.InFd);
    s.Rec.hInFile = 0;
  }
  s.InFd = -1;
}

// True while the stream may be read: once the program has closed the input descriptor its number
// may already name another file, so the stream is dropped instead.
bool InputOpen(DecoderState& s) {
  if (!s.Source.IsOpen()) return false;
  if (s.InFd >= 0 && s.Rec.hInFile == s.InFd) return true;
  s.Source.Close();
  s.InFd = -1;
  return false;
}

void CloseOutput(DecoderState& s) {
  s.Out.reset();
  s.Rec.hOutFile = 0;
}

// The 16-bit PCM header of the decoded stream, its sizes set for dataSize bytes of samples.
std::array<std::uint8_t, kPcmHdrSize> MakeWavHeader(int rate, int channels, std::uint32_t dataSize) {
  auto h = MakePcmHeader(static_cast<std::uint16_t>(channels), static_cast<std::uint32_t>(rate), 16);
  ApplySizePatch(h.data(), h.size(), kPcmHdrSize + std::uint64_t{dataSize}, kPcmHdrSize);
  return h;
}

// The play stream's failure as efDecodePlayChunk reports it: with the system's reason when the file
// could not be read.
std::int32_t PlayFailure(const DecoderState& s) {
  if (s.Source.ReadError() == 0) return kPlayStreamError;
  errno = s.Source.ReadError();
  return kPlayReadError;
}

constexpr std::uint64_t kMaxWavData = 0xFFFFFFFFull - 36;

std::int32_t DecodeToOutput(DecoderState& s) {
  if (!InputOpen(s) || !s.Out) return kDecodeNotReady;
  const StreamInfo& info = s.Source.Info();
  const std::uint64_t block = static_cast<std::uint64_t>(s.Source.BlockAlign());
  // Refused before any data is written when a wave header cannot describe it.
  if (static_cast<std::uint64_t>(info.Frames) * block > kMaxWavData) return kDecodeTooLarge;
  if (!s.Out->Write(MakeWavHeader(info.Rate, info.Channels, 0).data(), kPcmHdrSize)) return kDecodeWriteError;
  if (s.Source.Seek(0) != 0) return s.Source.ReadError() != 0 ? kDecodeReadError : kDecodeStreamError;

  // Filled by every read before it is written: no need to clear it first.
  constexpr std::size_t kBufSamples = 64 * 1152 * 2;
  const std::unique_ptr<std::int16_t[]> buf(new std::int16_t[kBufSamples]);
  const std::size_t framesPerRead = kBufSamples / static_cast<std::size_t>(info.Channels);
  std::uint64_t total = 0;
  for (;;) {
    bool error = false;
    const std::size_t n = s.Source.Read(buf.get(), framesPerRead, error);
    if (error) return s.Source.ReadError() != 0 ? kDecodeReadError : kDecodeStreamError;
    if (n == 0) break;
    total += n * block;
    if (total > kMaxWavData) return kDecodeTooLarge;
    if (!s.Out->Write(buf.get(), n * block)) return kDecodeWriteError;
  }
  const auto header = MakeWavHeader(info.Rate, info.Channels, static_cast<std::uint32_t>(total));
  if (!s.Out->WriteAt(header.data(), header.size(), 0)) return kDecodeWriteError;
  if (!s.Out->Commit()) return kDecodeWriteError;
  return kDecodeOk;
}

// No exception leaves the library: memory the system refuses ends the call with failure and
// errno ENOMEM, as a read the disk refuses ends it with the disk's reason.
template <typename R, typename Body>
R RefusedMemoryFails(R failure, Body&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return failure;
  }
}

// The descriptor of the file being opened, closed unless it was handed on.
struct OpeningFd {
  int Fd;
  ~OpeningFd() {
    if (Fd >= 0) ::close(Fd);
  }
};

}  // namespace
}  // namespace hordel2

using hordel2::State;

HORDEL2_API std::int32_t efGetDecVer(std::uint32_t* w1, std::uint32_t* w2, std::uint32_t* w3,
                                     std::uint32_t* w4) {
  std::uint32_t* w[4] = {w1, w2, w3, w4};
  for (int i = 0; i < 4; ++i)
    if (w[i] != nullptr) *w[i] = kDecIdWords[i];
  return kDecVersion;
}

HORDEL2_API std::int32_t efInitDecoder(TDecGfp** rec) {
  if (rec == nullptr) return 1;
  auto& s = State();
  hordel2::CloseInput(s);
  hordel2::CloseOutput(s);
  std::memset(&s.Rec, 0, sizeof s.Rec);
  s.Initialised = true;
  *rec = &s.Rec;
  return 0;
}

HORDEL2_API std::int32_t efDispose_pDecGfp() {
  auto& s = State();
  hordel2::CloseInput(s);
  hordel2::CloseOutput(s);
  std::memset(&s.Rec, 0, sizeof s.Rec);
  s.Initialised = false;
  return 0;
}

HORDEL2_API std::int32_t efInitDecoder2(const TCodecName* mp3Name, const TCodecName* /*outName*/) {
  auto& s = State();
  hordel2::CloseInput(s);
  hordel2::CloseOutput(s);
  // What a program reads after a failed open is the record of no file.
  std::memset(&s.Rec, 0, sizeof s.Rec);
  hordel2::OpeningFd fd{-1};
  const std::int32_t r = hordel2::RefusedMemoryFails(kInitReadError, [&]() -> std::int32_t {
    std::string path;
    if (!GetCodecName(mp3Name, path) || path.empty()) return 1;
    fd.Fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd.Fd < 0) return 2;
    struct stat st {};
    if (fstat(fd.Fd, &st) != 0 || !S_ISREG(st.st_mode)) return 3;
    if (!s.Source.Open(fd.Fd)) {
      const int readError = s.Source.ReadError();
      if (readError == 0) return 4;
      errno = readError;
      return kInitReadError;
    }
    // The ID3v1 block; a file whose last bytes cannot be read is not taken for one without a tag.
    unsigned char block[128];
    bool haveBlock = false;
    if (st.st_size > 128) {
      const ssize_t got = hordel2::PreadRetrying(fd.Fd, block, sizeof block, st.st_size - 128);
      if (got < 0) return kInitReadError;
      haveBlock = got == 128;
    }
    TDecGfp& rec = s.Rec;
    const hordel2::StreamInfo& info = s.Source.Info();
    rec.Channels = info.Channels;
    rec.SampleRate = info.Rate;
    rec.MpegVersion = info.Format.MpegVersion;
    rec.Layer = static_cast<std::uint8_t>(info.Format.Layer);
    rec.BitRate = info.BitRate;
    rec.ChannelMode = static_cast<std::uint8_t>(info.Format.ChannelMode);
    rec.CrcProtected = info.Format.Crc ? 1 : 0;
    rec.CopyrightBit = info.Format.Copyright ? 1 : 0;
    rec.OriginalBit = info.Format.Original ? 1 : 0;
    rec.TotalFrames = static_cast<std::int32_t>(std::min<std::int64_t>(info.Frames, 0x7FFFFFFF));
    rec.DurationSecs = static_cast<float>(static_cast<double>(info.Frames) / info.Rate);
    hordel2::FillTagFields(rec, haveBlock ? block : nullptr, path);
    hordel2::FillFileFields(rec, path, st.st_size, st.st_mtime, st.st_mode);
    return 0;
  });
  if (r != 0) {
    const int why = errno;
    s.Source.Close();
    std::memset(&s.Rec, 0, sizeof s.Rec);
    errno = why;
    return r;
  }
  s.InFd = fd.Fd;
  fd.Fd = -1;
  s.PlayLost = false;
  s.PlayFailed = false;
  s.PlayFailedReadError = 0;
  s.Rec.hInFile = s.InFd;
  s.Eq.SetFormat(s.Source.Info().Rate, s.Source.Info().Channels);
  s.Initialised = true;
  return 0;
}

HORDEL2_API std::int32_t efInitOutFile2(const TCodecName* wavName) {
  auto& s = State();
  hordel2::CloseOutput(s);
  return hordel2::RefusedMemoryFails(0, [&] {
    std::string path;
    if (!GetCodecName(wavName, path) || path.empty()) return 0;
    auto out = std::make_unique<CodecOutFile>();
    if (!out->Begin(path)) return 0;
    s.Rec.hOutFile = out->Fd();
    s.Out = std::move(out);
    return 1;
  });
}

HORDEL2_API std::int32_t efDecoder(std::int32_t /*arg*/) {
  auto& s = State();
  std::int32_t r = kDecodeReadError;
  int why = 0;
  try {
    r = hordel2::DecodeToOutput(s);
    if (r == kDecodeReadError) why = s.Source.ReadError();
    if (r == kDecodeWriteError && s.Out != nullptr) why = s.Out->ErrorNumber();
  } catch (const std::bad_alloc&) {
    why = ENOMEM;  // reported as a read the disk refuses is: the MP3 file and the reason
  }
  hordel2::CloseOutput(s);  // a partial file goes with it
  if (why != 0) errno = why;
  return r;
}

HORDEL2_API std::int32_t efDecodePlayChunk(void* waveHdr, std::int32_t maxBytes, std::uint8_t* /*flagA*/,
                                           std::uint8_t* /*flagB*/, const float* gains, std::uint8_t eqOn,
                                           std::uint8_t* lClip, std::uint8_t* rClip) {
  auto& s = State();
  if (lClip != nullptr) *lClip = 0;
  if (rClip != nullptr) *rClip = 0;
  if (waveHdr == nullptr || maxBytes <= 0 || !hordel2::InputOpen(s)) return 0;
  TCodecWaveHdrHead head;
  std::memcpy(&head, waveHdr, sizeof head);
  if (head.lpData == nullptr) return 0;
  const std::size_t block = static_cast<std::size_t>(s.Source.BlockAlign());
  const std::size_t room = std::min<std::size_t>(static_cast<std::size_t>(maxBytes), head.dwBufferLength);
  const std::size_t frames = room / block;
  if (frames == 0) return 0;
  if (s.PlayFailed) {
    if (s.PlayFailedReadError == 0) return kPlayStreamError;
    errno = s.PlayFailedReadError;
    return kPlayReadError;
  }
  // The buffer need not be aligned for 16-bit access: decode into our own and copy.
  if (s.PlayLost) {
    // A stream that cannot be started again has not reached its end either.
    if (s.Source.Seek(0) != 0) return PlayFailure(s);
    s.PlayLost = false;
    s.Eq.Reset();
  }
  static std::vector<std::int16_t> scratch;
  if (!hordel2::RefusedMemoryFails(false, [&] {
        scratch.resize(frames * block / 2);
        return true;
      }))
    return kPlayReadError;
  bool error = false;
  const std::size_t n = s.Source.Read(scratch.data(), frames, error);
  // A failed read is not the end of the track; what was decoded before it is dropped with it.
  if (error && s.Source.ReadError() != 0) return PlayFailure(s);
  // Any other stop before the end: what was decoded plays, the next chunk reports the failure.
  if (error) {
    s.PlayFailed = true;
    s.PlayFailedReadError = 0;
    if (n == 0) return kPlayStreamError;
  }
  if (n == 0) return 0;
  if (eqOn != 0 && gains != nullptr) {
    const hordel2::EqResult clip = s.Eq.Process(scratch.data(), n, gains);
    if (lClip != nullptr) *lClip = clip.ClipLeft ? 1 : 0;
    if (rClip != nullptr) *rClip = clip.ClipRight ? 1 : 0;
  }
  std::memcpy(head.lpData, scratch.data(), n * block);
  return static_cast<std::int32_t>(n * block);
}

HORDEL2_API std::int32_t efRewindPlay() {
  auto& s = State();
  if (!hordel2::InputOpen(s)) return 0;
  s.PlayLost = s.Source.Seek(0) != 0;
  s.PlayFailed = false;
  s.PlayFailedReadError = 0;
  s.Eq.Reset();
  return 0;
}

HORDEL2_API std::uint32_t efDecodeSeek(std::uint32_t target, std::uint8_t* /*flagA*/,
                                       std::uint8_t* /*flagB*/) {
  auto& s = State();
  if (!hordel2::InputOpen(s)) return 0;
  // The seek lands at the target or the nearest point before it the decoder reaches, and says
  // where. One that lands nowhere fails the next chunk: playing on from the start instead would
  // restart the track without a word.
  const std::int64_t pos = s.Source.Seek(static_cast<std::int64_t>(target / 4));
  s.PlayLost = false;
  s.PlayFailed = pos < 0;
  s.PlayFailedReadError = pos < 0 ? s.Source.ReadError() : 0;
  s.Eq.Reset();
  if (pos < 0) return 0;
  return static_cast<std::uint32_t>(std::min<std::int64_t>(pos * 4, 0xFFFFFFFCLL));
}
