#include "EncodeJob.h"

#include <fcntl.h>
#include <lame/lame.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "AudioConvert.h"
#include "CodecOutFile.h"
#include "EncoderInput.h"
#include "SysUtils.h"

namespace hormat2 {

namespace {

// The wave file being encoded. Fewer bytes than asked come back only where the file ends; a
// read the system fails keeps its reason for the message instead.
struct Input {
  int v = -1;
  int error = 0;  // errno of the first failed read
  ~Input() {
    if (v >= 0) ::close(v);
  }
  std::size_t ReadAt(void* dst, std::size_t n, std::uint64_t at) {
    std::size_t got = 0;
    while (got < n && error == 0) {
      const ssize_t r = ::pread(v, static_cast<char*>(dst) + got, n - got, static_cast<off_t>(at + got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) error = errno;
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    return got;
  }
};

struct Lame {
  lame_global_flags* g = lame_init();
  ~Lame() {
    if (g != nullptr) lame_close(g);
  }
};

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool Configure(lame_global_flags* g, const WavLayout& w, const EncodeSettings& s) {
  const int inChannels = w.Channels == 1 ? 1 : 2;
  lame_set_num_channels(g, inChannels);
  lame_set_in_samplerate(g, w.Rate);
  lame_set_out_samplerate(g, NearestMp3Rate(w.Rate));
  if (inChannels == 1 || s.Channels == ChannelChoice::Mono)
    lame_set_mode(g, MONO);
  else
    lame_set_mode(g, s.Channels == ChannelChoice::Stereo ? STEREO : JOINT_STEREO);
  if (s.Vbr) {
    lame_set_VBR(g, vbr_default);
    lame_set_VBR_quality(g, static_cast<float>(s.Quality));
  } else {
    lame_set_VBR(g, vbr_off);
    lame_set_brate(g, s.BitRate);
    lame_set_quality(g, s.Quality);
  }
  // The info frame carries the encoder delay and padding, so decoders can trim them.
  lame_set_bWriteVbrTag(g, 1);
  lame_set_write_id3tag_automatic(g, 0);
  return lame_init_params(g) >= 0;
}

}  // namespace

EncodeOutcome EncodeWavToMp3(const std::string& src, const std::string& dst, const EncodeSettings& settings,
                             EncodeControl& control, std::string& why) {
  control.Permille = 0;
  if (SameFile(src, dst))
    return why = "The source and the destination are the same file.", EncodeOutcome::Failed;
  Input in;
  in.v = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (in.v < 0 || fstat(in.v, &st) != 0 || !S_ISREG(st.st_mode))
    return why = "Can not open the wave file " + src + ".", EncodeOutcome::Failed;
  // A failed read names the file and the system's reason, as a failed write does.
  const auto failRead = [&] {
    why = "Reading the wave file failed.\n" + src + "\n" + SysErrorMessage(in.error);
    return EncodeOutcome::Failed;
  };
  WavLayout w;
  std::string reason;
  const TWavReadAt readAt = [&in](std::uint64_t pos, std::uint8_t* dst, std::size_t n) {
    return in.ReadAt(dst, n, pos);
  };
  const bool layoutRead = ReadWavLayout(static_cast<std::uint64_t>(st.st_size), readAt, w, reason);
  // A header cut short by a failed read is not a file that ends inside its header.
  if (in.error != 0) return failRead();
  if (!layoutRead) return why = "Can not encode " + src + ": " + reason + ".", EncodeOutcome::Failed;

  Lame lame;
  if (lame.g == nullptr || !Configure(lame.g, w, settings))
    return why = "The encoder does not accept these settings.", EncodeOutcome::Failed;
  CodecOutFile out;
  if (!out.Begin(dst))
    return why = "Can not create the MP3 file " + dst + ".\n" + out.Error(), EncodeOutcome::Failed;

  // More than two channels fold to stereo by speaker position, as the audio devices do.
  const kvaudio::SampleLayout inLayout{w.Channels, w.Bits, w.Mask};
  const kvaudio::ChannelMatrix fold =
      kvaudio::FoldMatrix(w.Channels, w.Mask, kvaudio::FoldedChannels(w.Channels, 2));
  const int outChannels = fold.outChannels;
  constexpr std::size_t kChunk = 8192;
  std::vector<unsigned char> raw(kChunk * static_cast<std::size_t>(w.BlockAlign()));
  std::vector<float> pcm(kChunk * static_cast<std::size_t>(outChannels));
  std::vector<unsigned char> mp3(kChunk * 5 / 4 + 7200);
  const auto fail = [&](const char* text) {
    why = text;
    return EncodeOutcome::Failed;
  };
  // A failed write names the file and the system's reason.
  const auto failWrite = [&] {
    why = "Writing the MP3 file failed.\n" + dst + "\n" + out.Error();
    return EncodeOutcome::Failed;
  };

  for (std::uint64_t done = 0; done < w.Frames;) {
    if (control.Cancel) return EncodeOutcome::Cancelled;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, w.Frames - done));
    const std::size_t bytes = n * static_cast<std::size_t>(w.BlockAlign());
    if (in.ReadAt(raw.data(), bytes, w.DataOffset + done * static_cast<std::uint64_t>(w.BlockAlign())) !=
        bytes) {
      if (in.error != 0) return failRead();
      return fail("Reading the wave file failed.");  // the file was cut since its header was read
    }
    kvaudio::ToFloat(raw.data(), n, inLayout, fold, pcm.data());
    const int m = outChannels == 1
                      ? lame_encode_buffer_ieee_float(lame.g, pcm.data(), pcm.data(), static_cast<int>(n),
                                                      mp3.data(), static_cast<int>(mp3.size()))
                      : lame_encode_buffer_interleaved_ieee_float(lame.g, pcm.data(), static_cast<int>(n),
                                                                  mp3.data(), static_cast<int>(mp3.size()));
    if (m < 0) return fail("The encoder failed.");
    if (!out.Write(mp3.data(), static_cast<std::size_t>(m))) return failWrite();
    done += n;
    control.Permille = static_cast<int>(done * 1000 / w.Frames);
  }
  const int m = lame_encode_flush(lame.g, mp3.data(), static_cast<int>(mp3.size()));
  if (m < 0) return fail("The encoder failed.");
  if (!out.Write(mp3.data(), static_cast<std::size_t>(m))) return failWrite();
  // The finished info frame goes over the placeholder the stream starts with.
  const std::size_t tagBytes = lame_get_lametag_frame(lame.g, mp3.data(), mp3.size());
  if (tagBytes > 0 && !out.WriteAt(mp3.data(), tagBytes, 0)) return failWrite();
  if (control.Cancel) return EncodeOutcome::Cancelled;
  if (!out.Commit()) return failWrite();
  control.Permille = 1000;
  return EncodeOutcome::Done;
}

}  // namespace hormat2
