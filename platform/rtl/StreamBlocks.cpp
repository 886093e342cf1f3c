#include "StreamBlocks.h"

#include <sys/mman.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "SystemMemory.h"
#include "Thread.h"

namespace {

using TSbClock = std::chrono::steady_clock;

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kPage = 4096;
// What is kept is bounded by its bytes (SbLimit); enough blocks are kept for a run that holds
// a stream per channel of a 7.1 file and its work buffers.
constexpr std::size_t kKeptBlocks = 32;
constexpr int kIdleDelayMs = 3000;

// An eighth of the memory and swap (and of the address space the process is limited to), at
// most 2 GiB: what freed streams may keep held.
std::size_t SbLimit(const TSystemMemory& m) {
  const UInt64 commit = m.Total != 0 ? m.Total + m.SwapTotal : static_cast<UInt64>(kvstream::CommitLimit());
  return static_cast<std::size_t>(std::min<UInt64>({commit / 8, m.SpaceLimit / 8, UInt64{2} << 30}));
}

// What the kept blocks decide by: whether memory is short (the system has less available than
// they may hold, or the process less address space left: then they go back at once and a
// freed block is not kept), and the bytes available, which do not count them.
struct TSbMemory {
  bool Short = false;
  std::size_t Limit = 0;
  UInt64 Available = ~UInt64{0};
};

TSbMemory SbReadMemory() {
  TSystemMemory m;
  TSbMemory r;
  if (!ReadSystemMemory(m)) m = TSystemMemory{};
  else r.Available = std::min(m.Available, m.SpaceLeft);
  r.Limit = SbLimit(m);
  r.Short = r.Available < r.Limit;
  return r;
}

struct TSbBlock {
  Byte* Base;
  std::size_t Length;
};

// Blocks on their way back to the system. Held on the stack: a block freed when memory is
// short (in a stream's destructor) must not need memory to go back.
struct TSbDrop {
  std::array<TSbBlock, kKeptBlocks + 1> Blocks;
  std::size_t Count = 0;
  std::size_t Bytes = 0;
  void Add(const TSbBlock& b) {
    Blocks[Count++] = b;
    Bytes += b.Length;
  }
  void Unmap() const {
    for (std::size_t i = 0; i < Count; ++i) ::munmap(Blocks[i].Base, Blocks[i].Length);
  }
};

std::mutex gSbRefuseLock;
std::function<bool(std::size_t)> gSbRefuse;

bool SbRefusedForTests(std::size_t Length) {
  std::lock_guard<std::mutex> lock(gSbRefuseLock);
  return gSbRefuse && gSbRefuse(Length);
}

// A new mapping of Length bytes, its pages first touched; nullptr when the system refuses it.
Byte* SbMap(std::size_t Length) {
  if (SbRefusedForTests(Length)) return nullptr;
  void* p = ::mmap(nullptr, Length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  ::madvise(p, Length, MADV_HUGEPAGE);  // advice only: refused, the block keeps small pages
  kvstream::TouchPages(static_cast<Byte*>(p), static_cast<Byte*>(p) + Length);
  return static_cast<Byte*>(p);
}

class TSbStore {
 public:
  // Room for every block kept and the one being given: keeping one never allocates.
  TSbStore() { FKept.reserve(kKeptBlocks + 1); }

  Byte* Take(std::size_t Length, std::size_t& Got, bool Fresh) {
    bool kept = false;
    {
      std::lock_guard<std::mutex> lock(FLock);
      FLastUse = TSbClock::now();
      auto best = FKept.end();
      for (auto it = FKept.begin(); it != FKept.end(); ++it)
        if (it->Length >= Length && it->Length / 2 <= Length && (best == FKept.end() || it->Length < best->Length))
          best = it;
      if (best != FKept.end()) {
        Byte* base = best->Base;
        Got = best->Length;
        FKeptBytes -= Got;
        FKept.erase(best);
        return base;
      }
      kept = !FKept.empty() || FReaping != 0;
    }
    if (!Fresh) return nullptr;
    if (kept) MakeRoom(Length);
    Byte* p = SbMap(Length);
    if (p == nullptr && GiveBackAll()) p = SbMap(Length);
    if (p != nullptr) Got = Length;
    return p;
  }

  Byte* Resize(Byte* Base, std::size_t Length, std::size_t NewLength) {
    if (NewLength > Length && KeptBytes() != 0) MakeRoom(NewLength - Length);
    if (NewLength > Length && SbRefusedForTests(NewLength)) return nullptr;
    void* p = ::mremap(Base, Length, NewLength, MREMAP_MAYMOVE);
    if (p == MAP_FAILED && GiveBackAll()) p = ::mremap(Base, Length, NewLength, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) return nullptr;
    if (NewLength > Length) kvstream::TouchPages(static_cast<Byte*>(p) + Length, static_cast<Byte*>(p) + NewLength);
    return static_cast<Byte*>(p);
  }

  // Keeps a freed block for the next large stream; the oldest go back to the system past the
  // limit, and all of them when memory is short.
  void Give(Byte* Base, std::size_t Length) {
    const TSbMemory m = SbReadMemory();  // outside the lock: it reads a file
    std::unique_lock<std::mutex> lock(FLock);
    FLastUse = TSbClock::now();
    FKept.push_back({Base, Length});
    FKeptBytes += Length;
    if (m.Short) {
      DropKept(lock);
      return;
    }
    TSbDrop drop;
    while (!FKept.empty() && (FKeptBytes > m.Limit || FKept.size() > kKeptBlocks)) {
      drop.Add(FKept.front());
      FKeptBytes -= FKept.front().Length;
      FKept.erase(FKept.begin());
    }
    StartReaper();
    FWake.notify_all();
    Unmap(lock, drop);
  }

  // Gives every kept block back and waits for those the reaper is giving back, so that none of
  // the memory counted as kept is held any more. Whether any was.
  bool GiveBackAll() {
    std::unique_lock<std::mutex> lock(FLock);
    const bool any = !FKept.empty() || FReaping != 0;
    DropKept(lock);
    FReaped.wait(lock, [this] { return FReaping == 0; });
    return any;
  }

  UInt64 KeptBytes() {
    std::lock_guard<std::mutex> lock(FLock);
    return FKeptBytes + FReaping;
  }

  void SetDelay(int Ms) {
    std::lock_guard<std::mutex> lock(FLock);
    FDelay = std::chrono::milliseconds(std::max(Ms, 0));
    FWake.notify_all();
  }
  int Delay() {
    std::lock_guard<std::mutex> lock(FLock);
    return static_cast<int>(FDelay.count());
  }

 private:
  // Before NewBytes of new pages are asked for with blocks kept. Every memory rule counted those
  // as free, so they go first when memory is short or the new pages are more than the system
  // has without them; a mapping refused while they are held is asked for once more without them.
  void MakeRoom(std::size_t NewBytes) {
    const TSbMemory m = SbReadMemory();
    if (m.Short || NewBytes > m.Available) GiveBackAll();
  }

  // FLock held. The reaper is started with the first kept block; without a thread it could not
  // start, the blocks stay kept up to the limit as before.
  void StartReaper() {
    if (FReaperStarted) return;
    try {
      std::thread([this] { Reap(); }).detach();
      FReaperStarted = true;
    } catch (const std::system_error&) {
    }
  }

  // Gives the kept blocks back once the streams have been left alone for the delay.
  void Reap() {
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
      if (FKept.empty()) {
        FWake.wait(lock);
        continue;
      }
      const TSbClock::time_point due = FLastUse + FDelay;
      if (TSbClock::now() < due) {
        FWake.wait_until(lock, due);
        continue;
      }
      DropKept(lock);
    }
  }

  // FLock held by Lock: gives the kept blocks back. Their bytes count as kept until they are
  // gone.
  void DropKept(std::unique_lock<std::mutex>& Lock) {
    TSbDrop drop;
    for (const TSbBlock& b : FKept) drop.Add(b);
    FKept.clear();
    FKeptBytes = 0;
    Unmap(Lock, drop);
  }

  // FLock held by Lock: unmaps the blocks without it, counted as being given back until they
  // are gone, whoever gives them back, so that GiveBackAll waits for them too.
  void Unmap(std::unique_lock<std::mutex>& Lock, const TSbDrop& Drop) {
    if (Drop.Count == 0) return;
    FReaping += Drop.Bytes;
    Lock.unlock();
    Drop.Unmap();
    Lock.lock();
    FReaping -= Drop.Bytes;
    if (FReaping == 0) FReaped.notify_all();
  }

  std::mutex FLock;
  std::condition_variable FWake;
  std::condition_variable FReaped;  // FReaping came down to 0
  std::vector<TSbBlock> FKept;
  std::size_t FKeptBytes = 0;
  std::size_t FReaping = 0;  // bytes being given back: still ours until they are gone
  TSbClock::time_point FLastUse;
  std::chrono::milliseconds FDelay{kIdleDelayMs};
  bool FReaperStarted = false;
};

// Never destroyed: a stream freed by a static destructor still finds it, and its reaper ends
// with the process.
TSbStore& SbStore() {
  static TSbStore* store = new TSbStore;
  return *store;
}

}  // namespace

void RefuseStreamBlocksForTests(std::function<bool(std::size_t)> Refuse) {
  std::lock_guard<std::mutex> lock(gSbRefuseLock);
  gSbRefuse = std::move(Refuse);
}

UInt64 KeptStreamBytes() { return SbStore().KeptBytes(); }
void GiveBackKeptStreamBlocks() { SbStore().GiveBackAll(); }
void SetKeptStreamIdleDelay(int Milliseconds) { SbStore().SetDelay(Milliseconds); }
int KeptStreamIdleDelay() { return SbStore().Delay(); }

namespace kvstream {

Int64 CommitLimit() {
  static const Int64 limit = [] {
    struct sysinfo si {};
    if (::sysinfo(&si) != 0) return Int64{1} << 40;
    const auto unit = static_cast<Int64>(si.mem_unit ? si.mem_unit : 1);
    return (static_cast<Int64>(si.totalram) + static_cast<Int64>(si.totalswap)) * unit;
  }();
  return limit;
}

std::size_t BlockLength(Int64 Capacity) {
  return (static_cast<std::size_t>(Capacity) + kHugePage - 1) & ~(kHugePage - 1);
}

void TouchPages(Byte* Begin, Byte* End) {
  RunInStretches(static_cast<std::size_t>(End - Begin), kLargeBlock, 16, [Begin](std::size_t From, std::size_t To) {
    for (volatile Byte* p = Begin + From; p < Begin + To; p += kPage) *p = 0;
  });
}

Byte* TakeBlock(std::size_t Length, std::size_t& Got, bool Fresh) { return SbStore().Take(Length, Got, Fresh); }
void GiveBlock(Byte* Base, std::size_t Length) { SbStore().Give(Base, Length); }
Byte* ResizeBlock(Byte* Base, std::size_t Length, std::size_t NewLength) {
  return SbStore().Resize(Base, Length, NewLength);
}

}  // namespace kvstream
