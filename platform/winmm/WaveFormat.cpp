/*
 * Translates a wave-format record into the backend's stream format, a backend result into an
 * MMRESULT, and an MMRESULT into fixed English text. KvStreamFormatOf fills a local and copies it
 * to Out only after every check passes, so Out is left untouched on any failure.
 * waveOutGetErrorText and waveInGetErrorText share one copy routine, so they give identical
 * answers.
 */
#include "WaveFormat.h"

#include <algorithm>
#include <cstring>

MMRESULT KvStreamFormatOf(const WAVEFORMATEX* Format, kvaudio::StreamFormat& Out) {
  if (!Format) return MMSYSERR_INVALPARAM;
  kvaudio::StreamFormat f;
  const DWORD rate = Format->nSamplesPerSec;  // a copy: the record is packed and may be unaligned
  // Clamped to the largest int so a huge DWORD rate cannot turn negative; a rate of 0 is still
  // refused below.
  f.rate = static_cast<int>(std::min<DWORD>(rate, 0x7FFFFFFF));
  f.layout.channels = Format->nChannels;
  f.layout.bits = Format->wBitsPerSample;
  f.layout.channelMask = 0;
  if (Format->wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
    // cbSize counts the bytes after the WAVEFORMATEX part, so it must cover the whole extensible
    // tail before that tail is read.
    if (Format->cbSize < sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX)) return WAVERR_BADFORMAT;
    WAVEFORMATEXTENSIBLE ext;
    // Copied into an aligned local for the same reason as the rate above.
    std::memcpy(&ext, Format, sizeof ext);
    if (!IsEqualGUID(ext.SubFormat, KSDATAFORMAT_SUBTYPE_PCM)) return WAVERR_BADFORMAT;
    // The valid bits may be fewer than the container's, never more.
    if (ext.Samples.wValidBitsPerSample > Format->wBitsPerSample) return WAVERR_BADFORMAT;
    f.layout.channelMask = ext.dwChannelMask;
  } else if (Format->wFormatTag != WAVE_FORMAT_PCM) {
    return WAVERR_BADFORMAT;
  }
  // The backend's layout test judges channels and width, and the stated block align must equal the
  // layout's own.
  if (f.rate <= 0 || !kvaudio::IsSupportedLayout(f.layout) || Format->nBlockAlign != f.layout.BlockAlign())
    return WAVERR_BADFORMAT;
  Out = f;
  return MMSYSERR_NOERROR;
}

MMRESULT KvMMResultOf(kvaudio::AudioResult Result) {
  switch (Result) {
    case kvaudio::AudioResult::Ok:
      return MMSYSERR_NOERROR;
    case kvaudio::AudioResult::NoDevice:
      return MMSYSERR_BADDEVICEID;
    case kvaudio::AudioResult::Busy:
      return MMSYSERR_ALLOCATED;
    case kvaudio::AudioResult::BadFormat:
      return WAVERR_BADFORMAT;
    // Any backend result not listed becomes the generic MMSYSERR_ERROR.
    default:
      return MMSYSERR_ERROR;
  }
}

namespace {

const char* ErrorTextOf(MMRESULT Error) {
  switch (Error) {
    case MMSYSERR_NOERROR:
      return "The command was carried out.";
    case MMSYSERR_ERROR:
      return "Undefined external error.";
    case MMSYSERR_BADDEVICEID:
      return "A device ID has been used that is out of range for your system.";
    case MMSYSERR_NOTENABLED:
      return "The driver was not enabled.";
    case MMSYSERR_ALLOCATED:
      return "The specified device is already in use. Wait until it is free, and then try again.";
    case MMSYSERR_INVALHANDLE:
      return "The specified device handle is invalid.";
    case MMSYSERR_NODRIVER:
      return "There is no driver installed on your system.";
    case MMSYSERR_NOMEM:
      return "There is not enough memory available for this task.";
    case MMSYSERR_NOTSUPPORTED:
      return "This function is not supported.";
    case MMSYSERR_INVALFLAG:
      return "An invalid flag was passed to a system function.";
    case MMSYSERR_INVALPARAM:
      return "An invalid parameter was passed to a system function.";
    case WAVERR_BADFORMAT:
      return "The specified format is not supported or cannot be translated.";
    case WAVERR_STILLPLAYING:
      return "Cannot perform this operation while media data is still playing.";
    case WAVERR_UNPREPARED:
      return "The wave header was not prepared.";
    case WAVERR_SYNC:
      return "The device is synchronous.";
    // Unknown codes give null, which CopyErrorText reports as MMSYSERR_BADERRNUM.
    default:
      return nullptr;
  }
}

MMRESULT CopyErrorText(MMRESULT Error, LPSTR Text, UINT TextSize) {
  if (!Text || TextSize == 0) return MMSYSERR_INVALPARAM;
  const char* t = ErrorTextOf(Error);
  // Cleared before the lookup so the caller holds an empty string even when the code is unknown.
  Text[0] = '\0';
  if (!t) return MMSYSERR_BADERRNUM;
  // Truncates with room for the terminator: with TextSize 10 the first 9 characters are copied and
  // Text[9] ends the string; TextSize 0 was refused above because TextSize - 1 would wrap.
  const std::size_t n = std::min<std::size_t>(std::strlen(t), TextSize - 1);
  std::memcpy(Text, t, n);
  Text[n] = '\0';
  return MMSYSERR_NOERROR;
}

}  // namespace

MMRESULT waveOutGetErrorText(MMRESULT Error, LPSTR Text, UINT TextSize) {
  return CopyErrorText(Error, Text, TextSize);
}
MMRESULT waveInGetErrorText(MMRESULT Error, LPSTR Text, UINT TextSize) {
  return CopyErrorText(Error, Text, TextSize);
}
