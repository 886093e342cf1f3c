/*
 * Turns the outcome of a header walk into the user's texts: refusal messages, details of what the
 * file held, a warning for short sample data, status bar panel texts and a duration text. It also
 * holds the hint texts for the PCM and EXTENSIBLE displays. WavHdrTextOf is the one map from a
 * result to its headline and reason. WavHdrMessage joins the two, while WavHdrFileMessage puts the
 * file name and WavHdrFound's details under the headline. Results with an empty headline produce
 * no message at all.
 */
#include "WavHeaderWalk.h"

#include <cstdio>
#include <string>

#include "SysUtils.h"

const TWavHdrHints kPcmHdrHints = {"Edit Window", "Left Channel Sample Value", "Right Channel Sample Value"};
const TWavHdrHints kExtHdrHints = {"Extensible file - Right Click to Change Channels",
                                   "Top Trace Sample Value\n\rClick to Change Channels",
                                   "Bottom Trace Sample Value\n\rClick to Change Channels"};

namespace {

// A refusal's text in two parts: the reader's own text, and the reason that follows it ("" when
// the text says it all). Both "" for Accepted and the silent refusals.
struct TWavHdrText {
  const char* Text;
  const char* Reason;
};

// Three results share the bit-width text, and values outside the switch fall through to the empty
// pair after it.
TWavHdrText WavHdrTextOf(TWavHdrResult Result) {
  static const char* const kInvalid = "Invalid File Format !";
  static const char* const kBits =
      "Kelvara2 only supports Extensible formats of\n\rtrue 16 or 24 bits per sample!";
  switch (Result) {
    case TWavHdrResult::Accepted:
    case TWavHdrResult::OpenFailed:
    case TWavHdrResult::PcmLayout:
      return {"", ""};
    case TWavHdrResult::NotRiff:
      return {kInvalid, ""};
    case TWavHdrResult::Truncated:
      return {kInvalid, "The file ends inside its header."};
    case TWavHdrResult::NoFmtChunk:
      return {kInvalid, "No \"fmt \" chunk found."};
    case TWavHdrResult::ChunkPastEnd:
      return {kInvalid, "A chunk runs past the end of the file."};
    case TWavHdrResult::FmtTooLong:
      return {kInvalid, "The \"fmt \" chunk is too long."};
    case TWavHdrResult::FmtTooShort:
      return {kInvalid, "The \"fmt \" chunk is too short."};
    case TWavHdrResult::UnknownFormatTag:
      return {"Kelvara2 only supports PCM or Extensible wave formats!", ""};
    case TWavHdrResult::ExtBits:
    case TWavHdrResult::ExtContainer:
    case TWavHdrResult::ExtValidAboveContainer:
      return {kBits, ""};
    case TWavHdrResult::ZeroChannels:
      return {kInvalid, "The header names no channels."};
    case TWavHdrResult::TooManyChannels:
      return {"Kelvara2 only supports Extensible files of up to 18 channels!", ""};
    case TWavHdrResult::BadBlockAlign:
      return {kInvalid, "The block align does not match the channels and bits."};
    case TWavHdrResult::ZeroSampleRate:
      return {kInvalid, "The sample rate is 0."};
    case TWavHdrResult::FactTooLong:
      return {kInvalid, "The \"fact\" chunk is too long."};
    case TWavHdrResult::NoDataChunk:
      return {kInvalid, "No \"data\" chunk found."};
    case TWavHdrResult::HeaderTooLarge:
      return {kInvalid, "The header is too large for a wave file."};
  }
  return {"", ""};
}

// The message table has one slot for each value from 0 up to HeaderTooLarge's.
constexpr int kWavHdrResults = static_cast<int>(TWavHdrResult::HeaderTooLarge) + 1;

// The first bytes as found: hex, then the printable ones (others as '.').
std::string WavHdrFoundBytes(const std::string& Bytes) {
  // An empty first-bytes string gets its own wording rather than an empty list of bytes.
  if (Bytes.empty()) return "The file is empty, where a wave file starts with \"RIFF\".";
  return "The file starts with " + HexQuotedBytes(Bytes) + ", where a wave file starts with \"RIFF\".";
}

}  // namespace

const char* WavHdrMessage(TWavHdrResult Result) {
  // Built once, on the first call. The strings live as long as the program, so the returned
  // pointers stay valid.
  static const auto kComposed = [] {
    std::array<std::string, kWavHdrResults> a;
    for (int i = 0; i < kWavHdrResults; ++i) {
      const TWavHdrText t = WavHdrTextOf(static_cast<TWavHdrResult>(i));
      // The reason follows on a new line only when it is non-empty; e.g. Truncated gives the
      // invalid-format headline, then "The file ends inside its header."
      a[static_cast<std::size_t>(i)] =
          *t.Reason == '\0' ? std::string(t.Text) : std::string(t.Text) + "\n\r" + t.Reason;
    }
    return a;
  }();
  const int i = static_cast<int>(Result);
  // A value outside the table gives "".
  return i >= 0 && i < kWavHdrResults ? kComposed[static_cast<std::size_t>(i)].c_str() : "";
}

const char* WavHdrHeadline(TWavHdrResult Result) { return WavHdrTextOf(Result).Text; }

// Where a refusal has numbers to show, they replace or follow the bare reason. E.g.
// TooManyChannels with 20 gives "The header names 20 channels.", and Truncated for a 30-byte file
// adds " It holds 30 bytes."
String WavHdrFound(const TWavHdrWalk& Walk) {
  const TWavFileHdr& h = Walk.Hdr;
  const auto n = [](unsigned v) { return std::to_string(v); };
  switch (Walk.Result) {
    case TWavHdrResult::NotRiff:
      return WavHdrFoundBytes(Walk.AudioFileType);
    case TWavHdrResult::Truncated:
      return std::string(WavHdrTextOf(Walk.Result).Reason) + " It holds " + std::to_string(Walk.StreamSize) +
             " bytes.";
    case TWavHdrResult::UnknownFormatTag:
      return "The header gives format tag " + n(h.FormatTag) + ".";
    case TWavHdrResult::ExtBits:
    case TWavHdrResult::ExtContainer:
    case TWavHdrResult::ExtValidAboveContainer:
      return "The header gives " + n(h.BitsSample) + " bits per sample, " + n(Walk.ExtHdr.ValidBitsSample) +
             " of them valid.";
    case TWavHdrResult::TooManyChannels:
      return "The header names " + n(h.NumChannels) + " channels.";
    case TWavHdrResult::BadBlockAlign:
      return std::string(WavHdrTextOf(Walk.Result).Reason) + " The header gives " + n(h.BlockAlign) +
             " for " + n(h.NumChannels) + " channels of " + n(h.BitsSample) + " bits.";
    default:
      // Other results show only the reason, which can be empty.
      return WavHdrTextOf(Walk.Result).Reason;
  }
}

String WavHdrFileMessage(const TWavHdrWalk& Walk, const String& FileName) {
  const char* text = WavHdrHeadline(Walk.Result);
  // Silent results (Accepted, OpenFailed, PcmLayout) have no headline and so get no message.
  if (*text == '\0') return String();
  const String found = WavHdrFound(Walk);
  // The lines are the headline, then the file name, then the details when there are any.
  return String(text) + "\n\r" + FileName + (found.empty() ? String() : "\n\r" + found);
}

String WavHdrShortDataMessage(const TWavHdrWalk& Walk, const String& FileName) {
  // Only an accepted walk whose data size was clamped gets this warning.
  if (!Walk.Accepted() || !Walk.DataClamped) return String();
  const TWavFileHdr& h = Walk.Hdr;
  // Example: a header declaring 1,000,000 data bytes in a 500,044-byte file with a 44-byte header
  // leaves 500,000 bytes. At block align 4, that is 125,000 whole samples.
  const std::uint64_t there = Walk.StreamSize - h.HdrSize;
  return "The file is shorter than its header says !\n\r" + FileName + "\n\rThe header gives " +
         std::to_string(Walk.DeclaredDataSize) + " bytes of sample data; the file holds " + std::to_string(there) +
         ".\n\rIt opens with the " + std::to_string(h.DataSize / h.BlockAlign) + " whole samples there (" +
         std::to_string(h.DataSize) + " bytes); saving it writes that size.";
}

String FormatDurationPanel(const TDuration& D) {
  char buf[64];
  // Fields are two digits, zero-padded: {2, 3, 45} gives " Dur: 02:03.45". At 100 minutes or more,
  // the first field simply widens.
  std::snprintf(buf, sizeof buf, " Dur: %02d:%02d.%02d", static_cast<int>(D.Mins), static_cast<int>(D.Secs),
                static_cast<int>(D.Tens));
  return buf;
}

namespace {

// Set records which panel slots received a text.
void HwSet(TWavHdrPanels& P, int i, String text) {
  P.Text[static_cast<std::size_t>(i)] = std::move(text);
  P.Set[static_cast<std::size_t>(i)] = true;
}

}  // namespace

TWavHdrPanels WavHdrStatusPanels(const TWavHdrWalk& Walk) {
  TWavHdrPanels p;
  // A file that could not be opened sets no panel.
  if (Walk.Result == TWavHdrResult::OpenFailed) return p;
  // Panel 2, the file size in bytes, is set for every other result, even when the branch is
  // unknown.
  HwSet(p, 2, std::to_string(Walk.StreamSize) + " bytes");
  const TWavFileHdr& h = Walk.Hdr;
  if (Walk.Branch == TWavHdrBranch::Pcm) {
    HwSet(p, 4, "PCM");
    // PCM with a channel count other than 1 or 2 leaves panel 7 unset.
    if (h.NumChannels == 1) HwSet(p, 7, "Mono  ");
    if (h.NumChannels == 2) HwSet(p, 7, "Stereo");
  } else if (Walk.Branch == TWavHdrBranch::Extensible) {
    HwSet(p, 4, "EXTENS");
    HwSet(p, 7, std::to_string(h.NumChannels) + " ch");
  } else {
    // With neither branch, only the file size is shown.
    return p;
  }
  HwSet(p, 5, std::to_string(h.SampleRate) + " hz");
  HwSet(p, 6, std::to_string(h.BitsSample) + " bits");
  // The valid bits replace the container's once they are read and pass the bit test.
  const bool validRead = Walk.Branch == TWavHdrBranch::Extensible &&
                         Walk.Result != TWavHdrResult::FmtTooShort && Walk.Result != TWavHdrResult::ExtBits;
  // Example: a 24-bit container with 20 valid bits shows "20 bits" in panel 6.
  if (validRead && h.BitsSample != Walk.ExtHdr.ValidBitsSample)
    HwSet(p, 6, std::to_string(Walk.ExtHdr.ValidBitsSample) + " bits");
  // The sample count and duration depend on the final data size, so only accepted walks show them.
  if (Walk.Accepted()) {
    HwSet(p, 1, std::to_string(h.DataSize / h.BlockAlign) + " smpl");
    HwSet(p, 8, FormatDurationPanel(h.Duration));
  }
  return p;
}
