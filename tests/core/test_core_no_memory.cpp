// Memory the memory rule allows but the system will not give (an address-space limit): the
// mappings of large streams are refused here, as such a limit refuses them, and the command
// says what it could not have and for which file, leaving nothing half open.
#include <dlfcn.h>
#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <string>

#include "MainFormFixture.h"
#include "StreamBlocks.h"

namespace {

std::atomic<std::size_t> gRefuseFrom{0};  // 0: every mapping goes to the system
std::atomic<int> gRefused{0};

using MmapFn = void* (*)(void*, size_t, int, int, int, off_t);

// Anonymous mappings of RefuseFrom bytes or more fail with ENOMEM while the scope lasts.
struct KvRefuseLargeMappings {
  explicit KvRefuseLargeMappings(std::size_t RefuseFrom) {
    gRefused = 0;
    gRefuseFrom = RefuseFrom;
  }
  ~KvRefuseLargeMappings() { gRefuseFrom = 0; }
  KvRefuseLargeMappings(const KvRefuseLargeMappings&) = delete;
  KvRefuseLargeMappings& operator=(const KvRefuseLargeMappings&) = delete;
};

}  // namespace

// Every mmap of the test process passes through here (its own definition is found first).
extern "C" void* mmap(void* Addr, size_t Length, int Prot, int Flags, int Fd, off_t Offset) noexcept {
  static const auto real = reinterpret_cast<MmapFn>(dlsym(RTLD_NEXT, "mmap"));
  const std::size_t from = gRefuseFrom.load();
  if (from != 0 && (Flags & MAP_ANONYMOUS) != 0 && Length >= from) {
    ++gRefused;
    errno = ENOMEM;
    return MAP_FAILED;
  }
  return real(Addr, Length, Prot, Flags, Fd, Offset);
}

// The file's stream cannot be had: the designed text with the file and the reason, and the
// editor stays without a file; with the memory there again the same file opens.
TEST_F(MainFormTest, OpenThatCannotHaveTheFilesMemorySaysSoWithTheFile) {
  const std::string path = WriteWav("large.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 4500000));
  CreateForm();
  GiveBackKeptStreamBlocks();
  Driver->expectOpenDialog(path);
  Driver->expectMessage("Not Enough Memory To Open File!\n\rAborting...\n\r" + path + "\n\rOut of memory");
  {
    KvRefuseLargeMappings refuse(std::size_t{16} << 20);
    KvClickMenu(Form->Open1);
    EXPECT_GT(gRefused.load(), 0);
  }
  Driver->verify();
  EXPECT_FALSE(Form->gfWrkStreamOpen);
  EXPECT_EQ(Form->gWrkStream, nullptr);
  EXPECT_EQ(Panel(1), "0 smpl");
  EXPECT_EQ(Form->Caption(), "Kelvara2 1.0");
  EXPECT_TRUE(Form->Open1->Enabled());
  OpenThroughMenu(path);
  EXPECT_TRUE(Form->gfWrkStreamOpen);
}
