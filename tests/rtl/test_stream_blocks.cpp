// The blocks freed large streams leave for the next ones: given back to the system once the
// streams are left alone, at once when memory is short, and never while a stream uses them.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "Classes.h"
#include "StreamBlocks.h"
#include "SystemMemory.h"

extern char** environ;

namespace {

constexpr Int64 kMiB = Int64{1} << 20;

// How many of the pages [At, At + Bytes) are resident; -1 when they are not mapped at all.
Int64 ResidentPages(const void* At, Int64 Bytes) {
  std::vector<unsigned char> in(static_cast<std::size_t>(Bytes / 4096));
  if (::mincore(const_cast<void*>(At), static_cast<std::size_t>(Bytes), in.data()) != 0) return -1;
  Int64 n = 0;
  for (unsigned char c : in) n += c & 1;
  return n;
}

// Waits (a generous bound, not a measurement) until the reaper has given every block back.
bool KeptBlocksGone() {
  for (int i = 0; i < 2000 && KeptStreamBytes() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return KeptStreamBytes() == 0;
}

// Frees a large stream of Bytes whose every page was written; where its memory was.
const void* FreeWrittenStream(Int64 Bytes) {
  TMemoryStream m;
  m.SetSize(Bytes);
  static_cast<Byte*>(m.Memory())[Bytes - 1] = 1;
  return m.Memory();
}

class StreamBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    // Plenty of memory unless a test says otherwise, and no give-back behind its back.
    SetSystemMemoryForTests([](TSystemMemory& m) {
      m.Total = m.Available = UInt64{64} << 30;
      return true;
    });
    SetKeptStreamIdleDelay(3600 * 1000);
    GiveBackKeptStreamBlocks();
  }
  void TearDown() override {
    SetKeptStreamIdleDelay(3000);
    SetSystemMemoryForTests(nullptr);
  }
};

TEST_F(StreamBlocks, KeptBlocksGoBackOnceTheStreamsAreLeftAlone) {
  const void* block = FreeWrittenStream(64 * kMiB);
  EXPECT_GE(KeptStreamBytes(), static_cast<UInt64>(64 * kMiB));
  EXPECT_EQ(ResidentPages(block, 64 * kMiB), 64 * kMiB / 4096) << "a kept block's pages stay";
  SetKeptStreamIdleDelay(20);
  ASSERT_TRUE(KeptBlocksGone());
  EXPECT_EQ(ResidentPages(block, 64 * kMiB), -1) << "its pages went back to the system";
  // The next large stream takes new pages, and its bytes are its own.
  TMemoryStream next;
  next.SetSize(20 * kMiB);
  const auto* p = static_cast<const Byte*>(next.Memory());
  EXPECT_EQ(p[0] | p[10 * kMiB] | p[20 * kMiB - 1], 0);
}

// With less available than the kept blocks may hold, a freed block goes back at once, and so
// do those kept before, whether a stream is freed or one is made that none of them fits.
TEST_F(StreamBlocks, ShortMemoryGivesTheKeptBlocksBackAtOnce) {
  const struct {
    const char* Name;
    Int64 Kept;
    std::function<void()> WhileShort;
  } cases[] = {
      {"a stream freed", 32 * kMiB, [] { FreeWrittenStream(20 * kMiB); }},
      {"a larger stream made", 20 * kMiB,
       [] {
         TMemoryStream larger;
         larger.SetSize(64 * kMiB);
         EXPECT_EQ(KeptStreamBytes(), 0u);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    FreeWrittenStream(c.Kept);
    ASSERT_GE(KeptStreamBytes(), static_cast<UInt64>(c.Kept));
    SetSystemMemoryForTests([](TSystemMemory& m) {
      m.Total = UInt64{64} << 30;
      m.Available = UInt64{1} << 20;
      return true;
    });
    c.WhileShort();
    EXPECT_EQ(KeptStreamBytes(), 0u);
  }
}

// While a stream freed when memory is short gives the kept blocks back, they still count as
// kept: whoever asks for every block to go back (as a refused mapping does before its one
// retry) waits until they are gone, so none of them is still mapped when it returns.
TEST_F(StreamBlocks, BlocksGivenBackWhenMemoryIsShortAreWaitedForByEveryGiveBack) {
  // Blocks of the least size kept, several of them: the give-back checked lands while the
  // later ones are still being unmapped (larger blocks only cost more to map and touch).
  constexpr int kKept = 4;
  constexpr Int64 kBytes = Int64{kvstream::kLargeBlock};
  std::vector<const void*> kept;
  // The unmapping is short: several runs, so that one finds the give-back inside it.
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    SetUp();
    {
      std::vector<std::unique_ptr<TMemoryStream>> streams;
      for (int k = 0; k < kKept; ++k) {
        // Left unfilled: filling them ten times is what would cost, under the thread checker most.
        streams.push_back(std::make_unique<TMemoryStream>());
        streams.back()->SetSizeUninitialized(kBytes);
        static_cast<Byte*>(streams.back()->Memory())[kBytes - 1] = 1;
      }
      kept.clear();
      for (auto& m : streams) kept.push_back(m->Memory());
    }
    ASSERT_EQ(KeptStreamBytes(), static_cast<UInt64>(kKept * kBytes));
    // Memory runs short between a stream's making and its freeing.
    std::atomic<bool> short_{false}, freeing{false}, freed{false};
    SetSystemMemoryForTests([&short_, &freeing](TSystemMemory& m) {
      m.Total = UInt64{64} << 30;
      m.Available = short_ ? UInt64{1} << 20 : m.Total;
      if (short_) freeing = true;
      return true;
    });
    std::thread freer([&short_, &freed] {
      {
        TMemoryStream m;
        m.SetSizeUninitialized(20 * kMiB);
        short_ = true;
      }
      freed = true;
    });
    // Once the freeing stream has taken the kept blocks off the list, a give-back must wait
    // for them.
    while (!freeing) std::this_thread::yield();
    while (!freed && KeptStreamBytes() == static_cast<UInt64>(kKept * kBytes)) std::this_thread::yield();
    int stillMapped = 0;
    do {
      GiveBackKeptStreamBlocks();
      for (const void* b : kept) stillMapped += ResidentPages(b, kBytes) >= 0 ? 1 : 0;
    } while (!freed);
    freer.join();
    ASSERT_EQ(stillMapped, 0) << "a give-back returned while blocks it should have waited for were mapped";
  }
}

// A new block that is more than the system has available without the kept ones gives them
// back before it is asked for; one within what is available leaves them kept (memory is not
// short in either: the system has more than the eighth of its 256 MiB they may hold).
TEST_F(StreamBlocks, ABlockLargerThanWhatIsAvailableGivesTheKeptBlocksBackFirst) {
  const struct {
    const char* Name;
    Int64 Available;
    Int64 KeptBeside;
  } cases[] = {
      {"more than available", 40 * kMiB, 0},
      {"within what is available", 96 * kMiB, 20 * kMiB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    GiveBackKeptStreamBlocks();
    SetSystemMemoryForTests([&c](TSystemMemory& m) {
      m.Total = 256 * kMiB;
      m.Available = static_cast<UInt64>(c.Available);
      return true;
    });
    FreeWrittenStream(20 * kMiB);
    ASSERT_EQ(KeptStreamBytes(), static_cast<UInt64>(20 * kMiB));
    TMemoryStream larger;
    larger.SetSize(48 * kMiB);
    static_cast<Byte*>(larger.Memory())[48 * kMiB - 1] = 1;
    EXPECT_EQ(KeptStreamBytes(), static_cast<UInt64>(c.KeptBeside));
  }
}

// The exit code of the child that limits its own address space (see its source) in Mode;
// -1 when it did not end by itself.
int RunLimitedChild(const char* Mode) {
  char* argv[] = {const_cast<char*>(KV_STREAM_BLOCKS_CHILD), const_cast<char*>(Mode), nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Under an address-space limit, right after a large stream was freed and its block kept, new
// pages that fit only without the kept block are had, for a new stream and for a grown block:
// the refused mapping gives the kept block back and is asked for once more.
TEST(StreamBlocksUnderALimit, ARefusedMappingIsAskedForAgainWithoutTheKeptBlocks) {
  for (const char* mode : {"new", "grow"}) {
    SCOPED_TRACE(mode);
    const int code = RunLimitedChild(mode);
    ASSERT_NE(code, -1) << "the child did not start or did not end by itself";
    ASSERT_NE(code, 2) << "the child could not set the limit up (its output says why)";
    EXPECT_EQ(code, 0) << "the new pages were refused beside the kept block";
  }
}

// With less address space left under the process's limit than the kept blocks may hold (an
// eighth of the limit), a freed block goes back at once whatever the machine has free: kept, it
// would take the room a thread's stack or a window needs.
TEST(StreamBlocksUnderALimit, AFreedBlockGoesBackAtOnceWhenTheAddressSpaceIsShort) {
  const int code = RunLimitedChild("space");
  ASSERT_NE(code, -1) << "the child did not start or did not end by itself";
  ASSERT_NE(code, 2) << "the child could not set the limit up (its output says why)";
  EXPECT_EQ(code, 0) << "the block was kept";
}

// Streams made, written and freed on several threads while the reaper gives blocks back as
// soon as it may: every stream keeps its own bytes (a block given back under a stream would
// fault or read zeros). The thread sanitizer build runs it too.
TEST_F(StreamBlocks, TheReaperNeverTakesABlockAStreamUses) {
  SetKeptStreamIdleDelay(0);
  std::atomic<int> faults{0};
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &faults] {
      for (int i = 0; i < 6; ++i) {
        TMemoryStream m;
        const Int64 size = (16 + 4 * ((t + i) % 4)) * kMiB;
        m.SetSizeUninitialized(size);
        auto* p = static_cast<Byte*>(m.Memory());
        const auto tag = static_cast<Byte>(t * 16 + i + 1);
        for (Int64 at = 0; at < size; at += 4096) p[at] = tag;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        for (Int64 at = 0; at < size; at += 4096)
          if (p[at] != tag) {
            ++faults;
            break;
          }
      }
    });
  std::thread watcher([&done] {
    while (!done) {
      (void)KeptStreamBytes();
      std::this_thread::yield();
    }
  });
  for (std::thread& t : threads) t.join();
  done = true;
  watcher.join();
  EXPECT_EQ(faults, 0);
  EXPECT_TRUE(KeptBlocksGone());
}

}  // namespace
