/*
 * Helpers for the editing tests: Open builds a WAV from a spec and loads it into the main form,
 * Select writes the same selection fields the views write, and Work and Samples read back the
 * working stream. ExpectReset checks the state left after an edit, and FrameCoded and CodedSpec
 * make samples whose value shows their frame and channel, so a moved or changed sample can be
 * found.
 */
#include "EditTestSupport.h"

#include "EditCommand.h"
#include "WinKernel.h"

void EditTest::TearDown() {
  KvSetMemoryFiguresForTests(nullptr);
  SetClipBoardStreamFactoryForTests(nullptr);
  MainFormTest::TearDown();
}

std::vector<std::uint8_t> EditTest::Open(const std::string& Name, const kvtest::WavSpec& Spec) {
  // The form is created on the first Open only.
  if (Form == nullptr) CreateForm();
  Path = OpenWav(Name, Spec);
  EXPECT_TRUE(Form->gfWrkStreamOpen);
  return kvtest::ReadFile(Path);
}

void EditTest::Select(std::uint32_t First, std::uint32_t Count) {
  Form->gfCursorPos = First;
  // Byte offsets come from the header size and the block align; with a 44-byte header and 4-byte
  // stereo frames, Select(3, 4) gives gfFrom 52 and gfTo 68.
  Form->gfFrom = Hdr() + (First - 1) * Form->gfOrigHdr.BlockAlign;
  Form->gfSelectedLength = Count;
  Form->gfSmplSelected = Count > 0;
  Form->gfTo = Form->gfFrom + Count * Form->gfOrigHdr.BlockAlign;
}

std::vector<std::uint8_t> EditTest::Work() const {
  const auto* p = static_cast<const std::uint8_t*>(Form->gWrkStream->Memory());
  return std::vector<std::uint8_t>(p, p + Form->gWrkStream->Size());
}

std::vector<std::int32_t> EditTest::Samples() const {
  const std::vector<std::uint8_t> w = Work();
  // The header bytes are skipped before decoding.
  return kvtest::DecodeSamples(w.data() + Hdr(), w.size() - Hdr(), Form->gfOrigHdr.BitsSample);
}

void EditTest::ExpectReset() const {
  EXPECT_FALSE(Form->gfSmplSelected);
  EXPECT_EQ(Form->gfCursorPos, 1u);
  EXPECT_EQ(Form->gfFrom, Hdr());
  EXPECT_EQ(Form->gfSelectedLength, 0u);
  EXPECT_EQ(Form->PosEdit1->Text(), "1");
  EXPECT_EQ(Form->SizeEdit2->Text(), "0");
}

std::vector<std::int32_t> FrameCoded(std::size_t Frames, unsigned Channels, std::int32_t Base) {
  std::vector<std::int32_t> v;
  for (std::size_t f = 0; f < Frames; ++f)
    for (unsigned c = 0; c < Channels; ++c) v.push_back(Base + static_cast<std::int32_t>(10 * f + c));
  return v;
}

kvtest::WavSpec CodedSpec(kvtest::WavSpec Spec, std::size_t Frames, std::int32_t Base) {
  Spec.SetSamples(FrameCoded(Frames, Spec.channels, Base));
  return Spec;
}
