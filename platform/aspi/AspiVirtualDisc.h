// A disc image for the virtual drive: a folder of CD-format WAV tracks (44,100 Hz, 16-bit
// stereo PCM, in name order, each padded to whole sectors), or a raw image of 2,352-byte
// sectors whose tracks a TOC text beside it lists ("X.toc" for "X.bin", else "X.bin.toc"):
// one line per track, "audio <first LBA>" or "data <first LBA>"; '#' starts a comment.
// Sectors are read from the files on demand. Internal to platform_aspi.
#pragma once
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace kvaspi {

constexpr std::uint32_t kCdSectorBytes = 2352;

struct DiscTrack {
  std::uint32_t Start = 0;  // first sector (LBA)
  bool Audio = true;
};

// The data chunk of a CD-format WAV file of Size bytes read from In (named File in messages):
// its offset and whole frames of bytes; false with a reason for anything else.
bool VdFindCdAudio(std::istream& In, std::uint64_t Size, const std::string& File, std::uint64_t& Offset,
                   std::uint64_t& Bytes, std::string& Error);
// The tracks a TOC text lists (appended to Tracks, each starting before LeadOut and after the
// one before); false with the first bad line.
bool VdReadToc(std::istream& In, const std::string& File, std::uint32_t LeadOut, std::vector<DiscTrack>& Tracks,
               std::string& Error);

class VirtualDisc {
 public:
  // False with a reason when the path holds no usable disc.
  bool Load(const std::string& Path, std::string& Error);
  const std::vector<DiscTrack>& Tracks() const { return FTracks; }
  std::uint32_t LeadOut() const { return FLeadOut; }
  bool IsTrackStart(std::uint32_t Lba) const;
  // Bytes from byte offset Offset of the disc (may be negative or past the end: zeros there).
  void ReadBytes(std::int64_t Offset, std::uint8_t* Out, std::size_t Count) const;

 private:
  struct Segment {
    std::string File;
    std::uint64_t DiscOffset = 0;  // where the segment's bytes begin on the disc
    std::uint64_t FileOffset = 0;
    std::uint64_t Bytes = 0;  // bytes of audio in the file (the rest of its sectors is zero)
  };
  bool LoadFolder(const std::string& Path, std::string& Error);
  bool LoadImage(const std::string& Path, std::string& Error);
  std::vector<DiscTrack> FTracks;
  std::vector<Segment> FSegments;
  std::uint32_t FLeadOut = 0;
};

}  // namespace kvaspi
