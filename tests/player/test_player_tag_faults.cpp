// A tag save the system refuses, through the tag window: a read of the MP3 file the disk fails,
// or a write past the process's file-size limit. The player names the file and the reason, the
// file keeps every byte and no temporary stays beside it, and the file stays open in the player
// as it was: its fields, its position, ready to play from there.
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

class PlayerTagFaultTest : public PlayerTest, public ::testing::WithParamInterface<TagFaultRow> {
 protected:
  // What the window shows of the open file: the six fields, the time and the slider.
  std::vector<String> ShownFields() const {
    std::vector<String> out;
    for (TEdit* e : {Form->FleNameEdit1, Form->StreamEdit1, Form->TitleEdit1, Form->ArtistEdit1,
                     Form->AlbumEdit1, Form->DurEdit1})
      out.push_back(e->Text());
    out.push_back(Form->TimeSTxt1->Caption());
    out.push_back(IntToStr(Form->VxSlider->Pos()));
    return out;
  }
};

TEST_P(PlayerTagFaultTest, NamesTheFileAndTheReasonAndKeepsTheFile) {
  const TagFaultRow& row = GetParam();
  CreateForm();
  const std::string mp3 = MakeMp3("tagfault.mp3", 2, 44100, 44100 * 2);
  OpenThroughDialog(mp3);
  ASSERT_TRUE(Form->IsOpen);
  DragThumb(167);  // a seek while stopped: halfway
  ASSERT_GT(Form->SeekOffset, 0u);
  const std::vector<String> fields = ShownFields();
  const std::uint32_t seekOffset = Form->SeekOffset;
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
  // Still open as it was, and it plays on from where the seek left it.
  ASSERT_TRUE(Form->IsOpen);
  EXPECT_EQ(ShownFields(), fields);
  EXPECT_EQ(Form->SeekOffset, seekOffset);
  EXPECT_TRUE(Form->PlayBitBtn1->Enabled());
  EXPECT_TRUE(Form->TagInfo1->Enabled());
  EXPECT_FALSE(Form->OpenSpdBtn1->Enabled());
  KvClick(Form->PlayBitBtn1);
  EXPECT_TRUE(Form->PlayActive());
  Advance(1500);
  EXPECT_FALSE(Form->PlayActive());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PlayerTagFaultTest,
    ::testing::Values(TagFaultRow{"ReadFails", TTagFault::Read, "Input/output error"},
                      TagFaultRow{"OverFileSizeLimit", TTagFault::SizeLimit, "File too large"}),
    [](const ::testing::TestParamInfo<TagFaultRow>& info) { return std::string(info.param.Name); });

}  // namespace
