// Fuzzes the editor's MP3 file test before decoding on any bytes handed over as a file (a
// memfd): it must read nothing outside the file, whatever an ID3v2 tag claims, and judge a file
// the same way each time.
#include <unistd.h>

#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "Mp3Corpus.h"
#include "Mp3FileCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = KvFuzzMemfd(data, size);
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const bool first = Mp3FileLooksValid(path);
  KvFuzzCheck(Mp3FileLooksValid(path) == first);
  // Five bytes or fewer are left to the decoder; a sixth byte decides nothing on its own.
  if (size <= 5) KvFuzzCheck(first);
  close(fd);
  return 0;
}

std::vector<std::vector<std::uint8_t>> KvFuzzSeeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  std::vector<std::uint8_t> frame = {0xFF, 0xFB, 0x90, 0x64};
  frame.resize(417, 0);
  seeds.push_back(frame);
  std::vector<std::uint8_t> mono22 = {0xFF, 0xF3, 0x48, 0xC4};
  mono22.resize(144, 0);
  seeds.push_back(mono22);
  // Behind an ID3v2 tag of 257 bytes, and a tag that claims more than the file holds.
  std::vector<std::uint8_t> tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 2, 1};
  tagged.resize(10 + 257, 0);
  tagged.insert(tagged.end(), frame.begin(), frame.end());
  seeds.push_back(tagged);
  seeds.push_back(KvFuzzHex("4944330300007f7f7f7fffFB9064"));
  // Behind a version 4 tag of 200 bytes and its footer.
  std::vector<std::uint8_t> footed = kvtest::Id3v24TagWithFooter(200);
  footed.insert(footed.end(), frame.begin(), frame.end());
  seeds.push_back(footed);
  seeds.push_back(KvFuzzHex("524946460000"));  // a wave file's first bytes
  return seeds;
}
