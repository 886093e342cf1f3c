// A tag save the system refuses, through the tag window: a read of the MP3 file the disk fails,
// or a write past the process's file-size limit. The player names the file and the reason, the
// file keeps every byte and no temporary stays beside it.
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "ReadFaults.h"
#include "SysUtils.h"
#include "U_TagInfo.h"
#include "WavBuilder.h"

namespace {

enum class TTagFault { Read, SizeLimit };

struct TagFaultRow {
  const char* Name;
  TTagFault Fault;
  const char* Reason;
};
void PrintTo(const TagFaultRow& Row, std::ostream* Os) { *Os << Row.Name; }

// The soft file-size limit for one scope, restored after it.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t Bytes) {
    getrlimit(RLIMIT_FSIZE, &Old);
    rlimit l = Old;
    l.rlim_cur = Bytes;
    Set = setrlimit(RLIMIT_FSIZE, &l) == 0;
  }
  ~ScopedFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &Old); }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
  bool Set = false;

 private:
  rlimit Old{};
};

std::vector<std::string> FolderEntries(const std::string& Dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(Dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class PlayerTagFaultTest : public PlayerTest, public ::testing::WithParamInterface<TagFaultRow> {};

TEST_P(PlayerTagFaultTest, NamesTheFileAndTheReasonAndKeepsTheFile) {
  const TagFaultRow& row = GetParam();
  CreateForm();
  const std::string mp3 = MakeMp3("tagfault.mp3", 2, 44100, 44100 * 2);
  OpenThroughDialog(mp3);
  ASSERT_TRUE(Form->IsOpen);
  const std::vector<std::uint8_t> before = kvtest::ReadFile(mp3);
  const std::vector<std::string> entries = FolderEntries(Dir);
  Driver->expectModal<TTagInfoDlg1>([&](ModalHandle& h) {
    auto* d = h.form<TTagInfoDlg1>();
    h.click(d->EditBtn1);
    d->TitleEdit2->SetText("New Title");
    h.click(d->SaveBtn1);
  });
  Driver->expectMessage("Can't Save Tag!\n\r" + mp3 + ": " + row.Reason, mrOk);
  {
    std::unique_ptr<KvReadFaultScope> readFault;
    std::unique_ptr<ScopedFileSizeLimit> limit;
    if (row.Fault == TTagFault::Read) readFault = std::make_unique<KvReadFaultScope>("tagfault.mp3", EIO, 0);
    if (row.Fault == TTagFault::SizeLimit) {
      // The copy with its tag cannot be written whole.
      limit = std::make_unique<ScopedFileSizeLimit>(before.size() / 2);
      ASSERT_TRUE(limit->Set);
    }
    KvClickMenu(Form->TagInfo1);
    if (readFault) {
      EXPECT_GT(KvFailedReadCount(), 0);
    }
  }
  Driver->verify();
  ASSERT_FALSE(Driver->Messages.empty());
  EXPECT_EQ(Driver->Messages.back().Type, mtError);
  EXPECT_EQ(kvtest::ReadFile(mp3), before);
  EXPECT_EQ(FolderEntries(Dir), entries);
  EXPECT_TRUE(Driver->Halts.empty());
  // The file opens again, its tag as it was.
  OpenThroughDialog(mp3);
  EXPECT_TRUE(Form->IsOpen);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PlayerTagFaultTest,
    ::testing::Values(TagFaultRow{"ReadFails", TTagFault::Read, "Input/output error"},
                      TagFaultRow{"OverFileSizeLimit", TTagFault::SizeLimit, "File too large"}),
    [](const ::testing::TestParamInfo<TagFaultRow>& info) { return std::string(info.param.Name); });

}  // namespace
