#include "FileOpsChannels.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#include "EqParallel.h"
#include "FdCloser.h"
#include "SafeFileWriter.h"
#include "SysUtils.h"

namespace fileops {
namespace {

// Frames per block in file mode: large enough for few system calls, small enough for cache.
constexpr std::size_t kBlockFrames = 16384;

// N bytes at Pos: 0 when all were read, else the system's error, or -1 where the file ends
// first (a failed read is never taken for the end).
int PreadAll(int Fd, std::uint8_t* Dst, std::size_t N, std::uint64_t Pos) {
  std::size_t done = 0;
  while (done < N) {
    const ssize_t k = ::pread(Fd, Dst + done, N - done, static_cast<off_t>(Pos + done));
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) return errno;
    if (k == 0) return -1;
    done += static_cast<std::size_t>(k);
  }
  return 0;
}

TChanWriteResult Failed(const std::string& Path, const std::string& Error) { return {false, Path, Error}; }

}  // namespace

TChanMode ChooseChanMode(std::uint64_t Free, std::uint64_t Need, std::uint64_t FileSize) {
  if (Free > Need) return FileSize > kLargeFileBytes ? TChanMode::AskLarge : TChanMode::Memory;
  return TChanMode::NotEnoughMemory;
}

// Both walk the frames in tiles, every channel per tile, so a whole file's columns are split
// or joined in one pass through the cache rather than one pass per channel.
constexpr std::size_t kTileFrames = 2048;

namespace {

// Sample Chan of each of Frames frames (Channels x Bytes each) to Dst.
void DeinterleaveOne(const std::uint8_t* Src, std::size_t Frames, int Channels, int Bytes, int Chan,
                     std::uint8_t* Dst) {
  const std::size_t ba = std::size_t(Channels) * Bytes;
  const std::uint8_t* s = Src + std::size_t(Chan) * Bytes;
  if (Bytes == 2) {
    for (std::size_t f = 0; f < Frames; ++f, s += ba, Dst += 2) std::memcpy(Dst, s, 2);
  } else {
    for (std::size_t f = 0; f < Frames; ++f, s += ba, Dst += 3) std::memcpy(Dst, s, 3);
  }
}

// Channel Chan of each of Frames frames of Dst from Src.
void InterleaveOne(const std::uint8_t* Src, std::size_t Frames, int Channels, int Bytes, int Chan,
                   std::uint8_t* Dst) {
  const std::size_t ba = std::size_t(Channels) * Bytes;
  std::uint8_t* d = Dst + std::size_t(Chan) * Bytes;
  if (Bytes == 2) {
    for (std::size_t f = 0; f < Frames; ++f, d += ba, Src += 2) std::memcpy(d, Src, 2);
  } else {
    for (std::size_t f = 0; f < Frames; ++f, d += ba, Src += 3) std::memcpy(d, Src, 3);
  }
}

}  // namespace

void Deinterleave(const std::uint8_t* Src, std::size_t Frames, int Channels, int Bytes,
                  std::uint8_t* const* Dst) {
  const std::size_t ba = std::size_t(Channels) * Bytes;
  for (std::size_t f0 = 0; f0 < Frames; f0 += kTileFrames) {
    const std::size_t n = std::min(kTileFrames, Frames - f0);
    for (int c = 0; c < Channels; ++c)
      DeinterleaveOne(Src + f0 * ba, n, Channels, Bytes, c, Dst[c] + f0 * Bytes);
  }
}

void Interleave(const std::uint8_t* const* Src, std::size_t Frames, int Channels, int Bytes,
                std::uint8_t* Dst) {
  const std::size_t ba = std::size_t(Channels) * Bytes;
  for (std::size_t f0 = 0; f0 < Frames; f0 += kTileFrames) {
    const std::size_t n = std::min(kTileFrames, Frames - f0);
    for (int c = 0; c < Channels; ++c)
      InterleaveOne(Src[c] + f0 * Bytes, n, Channels, Bytes, c, Dst + f0 * ba);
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

namespace {

// Starts the disk on every 8 MB written through a safe writer in short writes, as the writer
// does for its long ones, so the final sync has little left. Only a hint: a failed write
// still shows at that sync.
class TWriteback {
 public:
  explicit TWriteback(int Fd) : FFd(Fd) {}
  void Wrote(std::size_t N) {
    FAt += N;
    if (FAt - FFrom < kStretch) return;
    ::sync_file_range(FFd, static_cast<off_t>(FFrom), static_cast<off_t>(FAt - FFrom), SYNC_FILE_RANGE_WRITE);
    FFrom = FAt;
  }

 private:
  static constexpr std::uint64_t kStretch = std::uint64_t{8} << 20;
  int FFd;
  std::uint64_t FFrom = 0, FAt = 0;
};

// Where the run on all cores failed first in the order of the one-thread run: the block (-1
// for the header), then the file.
struct TChanFault {
  std::int64_t Block = INT64_MAX;
  int File = 0;
  bool operator<(const TChanFault& O) const { return Block != O.Block ? Block < O.Block : File < O.File; }
};

}  // namespace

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
  const std::size_t ba = std::size_t(n) * J.Bytes;
  std::vector<int> syncErr(n, 0);  // memory mode: each file's own sync
  if (J.FileMode) {
    for (int c = 0; c < n; ++c)
      if (!out[c]->Write(headers[c].data(), J.HdrSize)) return Failed(J.Names[c], out[c]->Error());
    std::vector<std::vector<std::uint8_t>> blocks(n, std::vector<std::uint8_t>(kBlockFrames * J.Bytes));
    std::vector<std::uint8_t*> dst(n);
    for (int c = 0; c < n; ++c) dst[c] = blocks[c].data();
    for (std::uint64_t f = 0; f < J.Frames; f += kBlockFrames) {
      const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockFrames, J.Frames - f));
      Deinterleave(J.Data + f * ba, k, n, J.Bytes, dst.data());
      for (int c = 0; c < n; ++c)
        if (!out[c]->Write(dst[c], k * J.Bytes)) return Failed(J.Names[c], out[c]->Error());
    }
  } else {
    // Memory mode: every file written block by block as it is produced, the files on all
    // cores at once.
    std::vector<TChanFault> faults(n);
    TEqTaskPool pool(std::min(n, EqDefaultThreads()));
    pool.RunOnEach([&](int slot) {
      std::vector<std::uint8_t> block(kBlockFrames * J.Bytes);
      for (int c = slot; c < n; c += pool.Threads()) {
        if (!out[c]->Write(headers[c].data(), J.HdrSize)) {
          faults[c] = {-1, c};
          continue;
        }
        TWriteback wb(out[c]->Fd());
        for (std::uint64_t f = 0; f < J.Frames; f += kBlockFrames) {
          const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockFrames, J.Frames - f));
          DeinterleaveOne(J.Data + f * ba, k, n, J.Bytes, c, block.data());
          if (!out[c]->Write(block.data(), k * J.Bytes)) {
            faults[c] = {static_cast<std::int64_t>(f / kBlockFrames), c};
            break;
          }
          wb.Wrote(k * J.Bytes);
        }
        // The files reach the disk together; the commits in order below then find them
        // synced. A failure here is the one their sync would meet (it is reported once).
        if (faults[c].Block == INT64_MAX && ::fdatasync(out[c]->Fd()) != 0) syncErr[c] = errno;
      }
    });
    const TChanFault first = *std::min_element(faults.begin(), faults.end());
    if (first.Block != INT64_MAX) return Failed(J.Names[first.File], out[first.File]->Error());
    for (int c = 0; c < n; ++c)
      if (syncErr[c] != 0) return Failed(J.Names[c], SysErrorMessage(syncErr[c]));
    // Every file written and synced: they are committed together, so their renames and the
    // folder's sync reach the disk in one go; the first failure in file order is reported.
    std::vector<char> committed(static_cast<std::size_t>(n), 0);
    pool.RunOnEach([&](int slot) {
      for (int c = slot; c < n; c += pool.Threads()) committed[static_cast<std::size_t>(c)] = out[c]->Commit(perFile);
    });
    for (int c = 0; c < n; ++c)
      if (!committed[static_cast<std::size_t>(c)]) return Failed(J.Names[c], out[c]->Error());
    return {};
  }
  for (int c = 0; c < n; ++c) {
    if (syncErr[c] != 0) return Failed(J.Names[c], SysErrorMessage(syncErr[c]));
    if (!out[c]->Commit(perFile)) return Failed(J.Names[c], out[c]->Error());
  }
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

  // Rounds of blocks, each block's inputs read and interleaved into its frames. The calling
  // thread writes a round's blocks in order while the other threads build the next round (in
  // memory mode; file mode builds and writes on one thread). A block that could not be read
  // stops the writing there, naming the first input that failed or came up short.
  const int threads = J.FileMode ? 1 : std::max(2, EqDefaultThreads());
  const std::uint64_t roundBlocks = J.FileMode ? 1 : std::uint64_t(threads - 1) * 2;
  const std::uint64_t blocksAll = (J.Frames + kBlockFrames - 1) / kBlockFrames;
  const std::uint64_t rounds = (blocksAll + roundBlocks - 1) / roundBlocks;
  const std::size_t per = static_cast<std::size_t>(std::min(roundBlocks, blocksAll));
  struct TBlock {
    std::vector<std::uint8_t> Frames;
    std::size_t Count = 0;
    int ShortInput = -1;
    int ReadError = 0;  // the system's, or -1 for an early end
  };
  std::vector<TBlock> built[2];
  for (auto& r : built) r.resize(per);
  auto build = [&](std::uint64_t Round, std::atomic<std::size_t>& Next, std::vector<std::uint8_t>& Column) {
    std::vector<TBlock>& blocks = built[Round % 2];
    const std::uint64_t b0 = Round * roundBlocks;
    const std::size_t nb = static_cast<std::size_t>(std::min(roundBlocks, blocksAll - b0));
    for (std::size_t i; (i = Next.fetch_add(1, std::memory_order_relaxed)) < nb;) {
      TBlock& b = blocks[i];
      const std::uint64_t f = (b0 + i) * kBlockFrames;
      b.Count = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockFrames, J.Frames - f));
      b.Frames.resize(kBlockFrames * ba);
      b.ShortInput = -1;
      for (int c = 0; c < n && b.ShortInput < 0; ++c) {
        b.ReadError =
            PreadAll(fds[c]->Fd(), Column.data(), b.Count * J.Bytes, J.Inputs[c].Hdr.DataStart + f * J.Bytes);
        if (b.ReadError != 0)
          b.ShortInput = c;
        else
          InterleaveOne(Column.data(), b.Count, n, J.Bytes, c, b.Frames.data());
      }
    }
  };
  TChanWriteResult failed;
  TWriteback wb(out.Fd());
  auto write = [&](std::uint64_t Round) {
    const std::vector<TBlock>& blocks = built[Round % 2];
    const std::size_t nb = static_cast<std::size_t>(std::min(roundBlocks, blocksAll - Round * roundBlocks));
    for (std::size_t i = 0; i < nb; ++i) {
      if (blocks[i].ShortInput >= 0) {
        const int err = blocks[i].ReadError;
        failed = Failed(J.Inputs[blocks[i].ShortInput].Path, err > 0 ? SysErrorMessage(err) : "short read");
        return;
      }
      if (!out.Write(blocks[i].Frames.data(), blocks[i].Count * ba)) {
        failed = Failed(J.OutPath, out.Error());
        return;
      }
      wb.Wrote(blocks[i].Count * ba);
    }
  };
  TEqTaskPool pool(threads);
  for (std::uint64_t r = 0; r <= rounds && failed.Ok; ++r) {
    std::atomic<std::size_t> next{0};
    pool.RunOnEach([&](int slot) {
      std::vector<std::uint8_t> column(kBlockFrames * J.Bytes);
      if (slot == 0) {
        if (r > 0) write(r - 1);
        if (pool.Threads() > 1) return;
      }
      if (r < rounds) build(r, next, column);
    });
  }
  if (!failed.Ok) return failed;
  if (!out.Commit(total)) return Failed(J.OutPath, out.Error());
  return {};
}

}  // namespace fileops
