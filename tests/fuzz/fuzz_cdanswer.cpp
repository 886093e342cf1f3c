// Fuzzes the decoding of drive answers and the overlap search: whatever a drive sends, no
// read outside the answer buffers, at most 100 tracks, a position inside the read.
#include <algorithm>
#include <cstring>

#include "CdCommands.h"
#include "CdRipReader.h"
#include "FuzzSeeds.h"
#include "FalseWarnings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The answer buffers are as large as the ripper's; the input fills them from the start.
  std::vector<Byte> toc(kTocBytes, 0), page(256, 0), inq(101, 0);
  std::memcpy(toc.data(), data, std::min(size, toc.size()));
  std::memcpy(page.data(), data, std::min(size, page.size()));
  std::memcpy(inq.data(), data, std::min(size, inq.size()));
  std::vector<TTrackEntry> tracks;
  const TTocResult r = DecodeToc(toc.data(), tracks);
  KvFuzzCheck(r.Count >= 0 && r.Count <= 100);
  KvFuzzCheck(tracks.size() == static_cast<std::size_t>(r.Count));
  KvFuzzCheck(r.Lines.size() == static_cast<std::size_t>(std::max(r.Count - 1, 0)));
  for (const String& line : r.Lines) KvFuzzCheck(line.rfind("TRACK", 0) == 0);
  TotalTimeText(r.TotalSecs);
  DecodeCapabilities(page.data());
  const TInquiryInfo i = DecodeInquiry(inq.data());
  KvFuzzCheck(i.Vendor.size() <= 8 && i.Product.size() <= 16);

  // A read of the input's bytes (at most 26 sectors), its first sector as the compare data.
  if (size >= 2) {
    const Integer ovrlp = data[0] % 16, comp = data[1] % 4;
    const std::vector<Byte> read(data + 2, data + std::min<std::size_t>(size, 2 + 26 * kCdSector));
    TByteBuff cmp(static_cast<std::size_t>(comp) * kCdSector);
    if (!cmp.empty() && !read.empty())
      std::memcpy(cmp.data(), read.data(), std::min(cmp.size(), read.size()));
    bool failed = false;
    const Integer len = static_cast<Integer>(read.size());
    const Integer pos = MatchOverlap(cmp, read.data(), len, ovrlp, comp, failed);
    KvFuzzCheck(pos >= 0 && (len == 0 || pos < len));
    std::vector<Byte> twice = read;
    FixAudioOrder(twice.data(), twice.size(), true, true);
    FixAudioOrder(twice.data(), twice.size(), true, true);
    KvFuzzCheck(twice == read);
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> KvFuzzSeeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  // A table of contents of three audio tracks and a data track.
  std::vector<std::uint8_t> toc = {0, 42, 1, 4};
  const std::uint32_t starts[] = {0, 4500, 9000, 20000, 300000};
  for (int i = 0; i < 5; ++i) {
    const std::uint32_t l = starts[i];
    KV_FALSE_WARNINGS_BEGIN(STORE_SIZE)
    toc.insert(toc.end(),
               {0, static_cast<std::uint8_t>(i == 3 ? 0x14 : 0x10), static_cast<std::uint8_t>(i + 1), 0,
                static_cast<std::uint8_t>(l >> 24), static_cast<std::uint8_t>(l >> 16),
                static_cast<std::uint8_t>(l >> 8), static_cast<std::uint8_t>(l)});
    KV_FALSE_WARNINGS_END
  }
  seeds.push_back(toc);
  seeds.push_back(KvFuzzHex("ff0101"));  // a length longer than the buffer
  // Found by fuzzing: a track ending at address 0x80000000 overflowed its end sector.
  seeds.push_back(KvFuzzHex("0012010100100100000000000010020080000000"));
  // An INQUIRY answer of a CD drive and a page 0x2A answer.
  std::vector<std::uint8_t> inq(96, ' ');
  inq[0] = 5;
  inq[58] = 2, inq[59] = 0x60;
  seeds.push_back(inq);
  std::vector<std::uint8_t> page(30, 0);
  page[8] = 0x2A, page[13] = 1, page[16] = 0x1B, page[17] = 0x90;
  seeds.push_back(page);
  // A read whose first sector comes back 7 sectors in.
  std::vector<std::uint8_t> read(2 + 26 * kCdSector);
  read[0] = 7, read[1] = 1;
  for (std::size_t k = 2; k < read.size(); ++k) read[k] = static_cast<std::uint8_t>(k * 2654435761u >> 13);
  std::copy(read.begin() + 2, read.begin() + 2 + kCdSector, read.begin() + 2 + 6 * kCdSector);
  seeds.push_back(read);
  return seeds;
}
