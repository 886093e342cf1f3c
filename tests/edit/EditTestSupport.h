// The main window with a file open for the editing commands: selection set as the views
// set it, the working stream's bytes, and samples that encode frame and channel.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "MainFormFixture.h"

class EditTest : public MainFormTest {
 protected:
  void TearDown() override;
  // Opens Name built from Spec; returns the file's bytes.
  std::vector<std::uint8_t> Open(const std::string& Name, const kvtest::WavSpec& Spec);
  // Frames First (1-based) .. First + Count - 1 selected; Count 0: the cursor alone.
  void Select(std::uint32_t First, std::uint32_t Count);
  std::vector<std::uint8_t> Work() const;
  std::uint32_t Hdr() const { return Form->gfOrigHdr.HdrSize; }
  // Samples of the working stream's data, decoded by the file's width.
  std::vector<std::int32_t> Samples() const;
  // Expects the end-of-edit reset.
  void ExpectReset() const;
  std::string Path;
};

// Frame f (0-based), channel c: Base + 10 f + c (8-bit files: keep it below 128).
std::vector<std::int32_t> FrameCoded(std::size_t Frames, unsigned Channels, std::int32_t Base = 1);
kvtest::WavSpec CodedSpec(kvtest::WavSpec Spec, std::size_t Frames, std::int32_t Base = 1);
