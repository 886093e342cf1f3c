// The memory the editor keeps for reuse: freed stream blocks count as free for the memory
// rule, and an idle editor gives them back, holding about what its open file needs.
#include <cstdlib>
#include <fstream>
#include <thread>

#include "MainFormFixture.h"
#include "StreamBlocks.h"
#include "SystemMemory.h"
#include "U_Echo_Real.h"
#include "WaveHeader.h"

namespace {

constexpr Int64 kKeptMiB = Int64{1} << 20;

Int64 KeptResidentBytes() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;
  return 0;
}

// A 16-bit stereo file of DataBytes bytes of frames, written in pieces: a buffer of the whole
// file would stay with the allocator and blur the resident figures.
Int64 KeptWriteLargeWav(const std::string& Path, std::uint32_t DataBytes) {
  auto hdr = MakePcmHeader(2, 44100, 16);
  ApplySizePatch(hdr.data(), hdr.size(), hdr.size() + DataBytes, static_cast<std::uint32_t>(hdr.size()));
  std::ofstream out(Path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(hdr.data()), static_cast<std::streamsize>(hdr.size()));
  std::vector<char> piece(std::size_t{1} << 20);
  for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<char>((i * 37) >> 3);
  for (std::uint32_t left = DataBytes; left > 0;) {
    const auto n = std::min<std::uint32_t>(left, static_cast<std::uint32_t>(piece.size()));
    out.write(piece.data(), n);
    left -= n;
  }
  return static_cast<Int64>(hdr.size() + DataBytes);
}

// Frees a large stream: its block is kept.
void KeptFreeLargeStream(Int64 Bytes) {
  TMemoryStream m;
  m.SetSize(Bytes);
}

}  // namespace

class KeptMemoryTest : public MainFormTest {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    // The machine's memory is never short here, and nothing is given back behind the test.
    SetSystemMemoryForTests([](TSystemMemory& m) {
      m.Total = m.Available = UInt64{64} << 30;
      return true;
    });
    SetKeptStreamIdleDelay(3600 * 1000);
  }
  void TearDown() override {
    KvSetMemoryFiguresForTests(nullptr);
    SetSystemMemoryForTests(nullptr);
    SetKeptStreamIdleDelay(3000);
    MainFormTest::TearDown();
  }
};

// The system alone has too little for the file; with the editor's kept blocks counted the
// memory rule lets it open.
TEST_F(KeptMemoryTest, TheMemoryRuleCountsKeptBlocksAsFree) {
  CreateForm();
  const std::string path = WriteWav("a.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 250000));
  KvSetMemoryFiguresForTests([](KvMemoryFigures& f) {
    f = KvMemoryFigures{UInt64{1} << 30, 500000, UInt64{1} << 30, 500000, 1ull << 40, 1ull << 40};
    return true;
  });
  Driver->expectOpenDialog(path);
  Driver->expectMessage("Not Enough Memory To Open File!\n\rAborting...");
  Form->Open1Click(nullptr);
  ASSERT_FALSE(Form->gfWrkStreamOpen);
  KeptFreeLargeStream(32 * kKeptMiB);
  OpenThroughMenu(path);
  EXPECT_TRUE(Form->gfWrkStreamOpen);
}

// After a whole-file command and a short idle, the process holds about what opening the file
// took, within half the file: the blocks the command freed went back to the system.
TEST_F(KeptMemoryTest, AnIdleEditorHoldsAboutWhatItsOpenFileNeeds) {
  CreateForm();
  const std::string path = Dir + "/large.wav";
  const Int64 fileBytes = KeptWriteLargeWav(path, 64u << 20);
  const Int64 before = KeptResidentBytes();
  OpenThroughMenu(path);
  ASSERT_TRUE(Form->gfWrkStreamOpen);
  const Int64 opened = KeptResidentBytes() - before;
  Driver->expectModal<TEcho_Real>([](ModalHandle& h) { h.click(h.form<TEcho_Real>()->ApplyBtn); });
  Form->Echo1Click(nullptr);
  ASSERT_TRUE(Form->gfModified);
  SetKeptStreamIdleDelay(50);
  for (int i = 0; i < 2000 && KeptStreamBytes() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const Int64 idle = KeptResidentBytes() - before;
  EXPECT_LE(idle, opened + fileBytes / 2) << "resident above the start: " << idle / kKeptMiB << " MiB idle, "
                                          << opened / kKeptMiB << " MiB once the file of " << fileBytes / kKeptMiB
                                          << " MiB was open";
}
