#include "FileOpsChannels.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "SafeFileWriter.h"

namespace fileops {
namespace {

// Frames per block in file mode: large enough for few system calls, small enough for cache.
constexpr std::size_t kBlockFrames = 16384;

std::size_t PreadAll(int Fd, std::uint8_t* Dst, std::size_t N, std::uint64_t Pos) {
  std::size_t done = 0;
  while (done < N) {
    const ssize_t k = ::pread(Fd, Dst + done, N - done, static_cast<off_t>(Pos + done));
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    done += static_cast<std::size_t>(k);
  }
  return done;
}

TChanWriteResult Failed(const std::string& Path, const std::string& Error) { return {false, Path, Error}; }

class TFdCloser {
 public:
  explicit TFdCloser(int Fd) : FFd(Fd) {}
  ~TFdCloser() {
    if (FFd >= 0) ::close(FFd);
  }
  TFdCloser(const TFdCloser&) = delete;
  TFdCloser& operator=(const TFdCloser&) = delete;
  int Fd() const { return FFd; }

 private:
  int FFd;
};

}  // namespace

TChanMode ChooseChanMode(std::uint64_t Free, std::uint64_t Need, std::uint64_t FileSize) {
  if (Free > Need) return FileSize > kLargeFileBytes ? TChanMode::AskLarge : TChanMode::Memory;
  return TChanMode::NotEnoughMemory;
}

// Both walk the frames in tiles, every channel per tile, so a whole file's columns are split
// or joined in one pass through the cache rather than one pass per channel.
constexpr std::size_t kTileFrames = 2048;

void Deinterleave(const std::uint8_t* Src, std::size_t Frames, int Channels, int Bytes,
                  std::uint8_t* const* Dst) {
  const std::size_t ba = std::size_t(Channels) * Bytes;
  for (std::size_t f0 = 0; f0 < Frames; f0 += kTileFrames) {
    const std::size_t n = std::min(kTileFrames, Frames - f0);
    for (int c = 0; c < Channels; ++c) {
      const std::uint8_t* s = Src + f0 * ba + std::size_t(c) * Bytes;
      std::uint8_t* d = Dst[c] + f0 * Bytes;
      if (Bytes == 2) {
        for (std::size_t f = 0; f < n; ++f, s += ba, d += 2) std::memcpy(d, s, 2);
      } else {
        for (std::size_t f = 0; f < n; ++f, s += ba, d += 3) std::memcpy(d, s, 3);
      }
    }
  }
}

void Interleave(const std::uint8_t* const* Src, std::size_t Frames, int Channels, int Bytes,
                std::uint8_t* Dst) {
  const std::size_t ba = std::size_t(Channels) * Bytes;
  for (std::size_t f0 = 0; f0 < Frames; f0 += kTileFrames) {
    const std::size_t n = std::min(kTileFrames, Frames - f0);
    for (int c = 0; c < Channels; ++c) {
      const std::uint8_t* s = Src[c] + f0 * Bytes;
      std::uint8_t* d = Dst + f0 * ba + std::size_t(c) * Bytes;
      if (Bytes == 2) {
        for (std::size_t f = 0; f < n; ++f, d += ba, s += 2) std::memcpy(d, s, 2);
      } else {
        for (std::size_t f = 0; f < n; ++f, d += ba, s += 3) std::memcpy(d, s, 3);
      }
    }
  }
}

std::vector<std::uint8_t> MonoHeader(const std::uint8_t* Hdr, std::uint32_t HdrSize, std::uint64_t FmtPos,
                                     std::uint32_t SampleRate, int Bytes, std::uint32_t Mask,
                                     std::uint64_t Frames) {
  std::vector<std::uint8_t> h(Hdr, Hdr + HdrSize);
  RewriteChannelFields(h.data(), HdrSize, FmtPos, 1, SampleRate * static_cast<std::uint32_t>(Bytes),
                       static_cast<std::uint16_t>(Bytes), Mask);
  ApplySizePatch(h.data(), h.size(), HdrSize + Frames * Bytes, HdrSize);
  return h;
}

std::vector<std::uint8_t> CombinedHeader(const std::uint8_t* Hdr, std::uint32_t HdrSize, std::uint64_t FmtPos,
                                         std::uint64_t FactPos, int Channels, int Bytes,
                                         std::uint32_t SampleRate, std::uint32_t Mask, std::uint64_t Frames) {
  std::vector<std::uint8_t> h(Hdr, Hdr + HdrSize);
  const auto ba = static_cast<std::uint16_t>(Channels * Bytes);
  RewriteChannelFields(h.data(), HdrSize, FmtPos, static_cast<std::uint16_t>(Channels), ba * SampleRate, ba,
                       Mask);
  // The copied count would still be the first input's length.
  RewriteFactCount(h.data(), HdrSize, FactPos, static_cast<std::uint32_t>(Frames));
  ApplySizePatch(h.data(), h.size(), HdrSize + Frames * ba, HdrSize);
  return h;
}

TChanWriteResult WriteSeparated(const TSeparateJob& J) {
  const int n = J.Channels;
  const std::uint64_t perFile = J.HdrSize + J.Frames * J.Bytes;
  std::vector<std::vector<std::uint8_t>> headers;
  for (int c = 0; c < n; ++c)
    headers.push_back(MonoHeader(J.Header, J.HdrSize, J.FmtPos, J.SampleRate, J.Bytes, J.Masks[c], J.Frames));

  std::vector<std::unique_ptr<SafeFileWriter>> out;
  for (int c = 0; c < n; ++c) {
    out.push_back(std::make_unique<SafeFileWriter>());
    if (!out.back()->Begin(J.Names[c])) return Failed(J.Names[c], out.back()->Error());
  }
  if (!J.FileMode) {
    // Each file whole in memory, then saved.
    std::vector<std::unique_ptr<std::uint8_t[]>> files(n);
    std::vector<std::uint8_t*> dst(n);
    for (int c = 0; c < n; ++c) {
      files[c].reset(new std::uint8_t[perFile]);  // filled whole below: no zeroing first
      std::memcpy(files[c].get(), headers[c].data(), J.HdrSize);
      dst[c] = files[c].get() + J.HdrSize;
    }
    Deinterleave(J.Data, J.Frames, n, J.Bytes, dst.data());
    for (int c = 0; c < n; ++c)
      if (!out[c]->Write(files[c].get(), perFile)) return Failed(J.Names[c], out[c]->Error());
  } else {
    for (int c = 0; c < n; ++c)
      if (!out[c]->Write(headers[c].data(), J.HdrSize)) return Failed(J.Names[c], out[c]->Error());
    std::vector<std::vector<std::uint8_t>> blocks(n, std::vector<std::uint8_t>(kBlockFrames * J.Bytes));
    std::vector<std::uint8_t*> dst(n);
    for (int c = 0; c < n; ++c) dst[c] = blocks[c].data();
    const std::size_t ba = std::size_t(n) * J.Bytes;
    for (std::uint64_t f = 0; f < J.Frames; f += kBlockFrames) {
      const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockFrames, J.Frames - f));
      Deinterleave(J.Data + f * ba, k, n, J.Bytes, dst.data());
      for (int c = 0; c < n; ++c)
        if (!out[c]->Write(dst[c], k * J.Bytes)) return Failed(J.Names[c], out[c]->Error());
    }
  }
  for (int c = 0; c < n; ++c)
    if (!out[c]->Commit(perFile)) return Failed(J.Names[c], out[c]->Error());
  return {};
}

TChanWriteResult WriteCombined(const TCombineJob& J) {
  const int n = static_cast<int>(J.Inputs.size());
  const std::size_t ba = std::size_t(n) * J.Bytes;
  const std::uint64_t total = J.Header.size() + J.Frames * ba;
  std::vector<std::unique_ptr<TFdCloser>> fds;
  for (const TCombineInput& in : J.Inputs) {
    fds.push_back(std::make_unique<TFdCloser>(::open(in.Path.c_str(), O_RDONLY | O_CLOEXEC)));
    if (fds.back()->Fd() < 0) return Failed(in.Path, std::strerror(errno));
  }
  SafeFileWriter out;
  if (!out.Begin(J.OutPath)) return Failed(J.OutPath, out.Error());
  if (!out.Write(J.Header.data(), J.Header.size())) return Failed(J.OutPath, out.Error());

  // Memory mode reads each input's samples whole; file mode a block at a time.
  const std::uint64_t step = J.FileMode ? kBlockFrames : std::max<std::uint64_t>(J.Frames, 1);
  const std::size_t most = static_cast<std::size_t>(std::min<std::uint64_t>(step, J.Frames));
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks(n);
  for (auto& b : blocks) b.reset(new std::uint8_t[most * J.Bytes]);
  std::unique_ptr<std::uint8_t[]> frames(new std::uint8_t[most * ba]);
  std::vector<const std::uint8_t*> src(n);
  for (std::uint64_t f = 0; f < J.Frames; f += step) {
    const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(step, J.Frames - f));
    for (int c = 0; c < n; ++c) {
      const std::uint64_t pos = J.Inputs[c].Hdr.DataStart + f * J.Bytes;
      if (PreadAll(fds[c]->Fd(), blocks[c].get(), k * J.Bytes, pos) != k * J.Bytes)
        return Failed(J.Inputs[c].Path, "short read");
      src[c] = blocks[c].get();
    }
    Interleave(src.data(), k, n, J.Bytes, frames.get());
    if (!out.Write(frames.get(), k * ba)) return Failed(J.OutPath, out.Error());
  }
  if (!out.Commit(total)) return Failed(J.OutPath, out.Error());
  return {};
}

}  // namespace fileops
