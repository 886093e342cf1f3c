// Inside of the DirectSound objects: the device's mixer and the buffer objects.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "AudioDevice.h"
#include "DSound.h"

namespace kvds {

class SoundBuffer;

// Sets a notification event and remembers it until a waiter has taken it.
void SetNotificationEvent(HANDLE event);

// One per device object: the playing buffers and the backend stream they are mixed into.
// Every buffer's play state is guarded by Lock; the stream's callbacks run under it.
class Mixer : public kvaudio::OutputSource {
 public:
  Mixer(std::shared_ptr<kvaudio::AudioDevice> backend, int device);
  ~Mixer() override;

  std::mutex Lock;

  // The primary format; the stream is reopened in it at the next Play.
  void SetPrimaryFormat(const kvaudio::StreamFormat& format);
  kvaudio::StreamFormat PrimaryFormat();
  // Opens (or reopens) the stream when needed; outside Lock.
  HRESULT EnsureStream();
  // Closes the stream and refuses further plays (the device object was released).
  void Shutdown();
  bool IsShutDown();

  // Under Lock.
  void AddPlayingLocked(SoundBuffer* b);
  void RemovePlayingLocked(SoundBuffer* b);

  std::size_t Render(std::uint8_t* out, std::size_t frames) override;
  void Played(std::uint64_t deviceFrames) override;

 private:
  std::shared_ptr<kvaudio::AudioDevice> FBackend;
  const int FDevice;
  std::mutex FStreamLock;  // opening and closing the stream (never held under Lock)
  std::unique_ptr<kvaudio::AudioStream> FStream;
  kvaudio::StreamFormat FStreamFormat;  // the open stream's format
  // Under Lock:
  kvaudio::StreamFormat FPrimary;
  bool FShutDown = false;
  std::vector<SoundBuffer*> FPlaying;
  std::uint64_t FDeviceFrames = 0;
  std::vector<float> FMix, FScratch;
};

class SoundBuffer : public IDirectSoundBuffer8, public IDirectSoundNotify {
 public:
  // Primary: format and size unused.
  SoundBuffer(std::shared_ptr<Mixer> mixer, DWORD flags, const kvaudio::StreamFormat& format,
              const WAVEFORMATEX* rawFormat, DWORD bytes);

  HRESULT QueryInterface(REFIID Iid, void** Object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT GetCurrentPosition(DWORD* PlayCursor, DWORD* WriteCursor) override;
  HRESULT GetFormat(LPWAVEFORMATEX Format, DWORD Size, DWORD* Written) override;
  HRESULT GetStatus(DWORD* Status) override;
  HRESULT Lock(DWORD Offset, DWORD Bytes, void** Audio1, DWORD* Bytes1, void** Audio2, DWORD* Bytes2,
               DWORD Flags) override;
  HRESULT Play(DWORD Reserved, DWORD Priority, DWORD Flags) override;
  HRESULT SetCurrentPosition(DWORD NewPosition) override;
  HRESULT SetFormat(LPCWAVEFORMATEX Format) override;
  HRESULT Stop() override;
  HRESULT Unlock(void* Audio1, DWORD Bytes1, void* Audio2, DWORD Bytes2) override;
  HRESULT Restore() override { return DS_OK; }
  HRESULT SetNotificationPositions(DWORD Count, LPCDSBPOSITIONNOTIFY Positions) override;

  // ---- the mixer's side, under the mixer's Lock ----
  // Adds `frames` frames of this buffer, in the primary layout, to mix (rate converted by
  // stepping); records where the device frame devStart falls in the buffer.
  void MixLocked(float* mix, std::size_t frames, const kvaudio::StreamFormat& primary, std::uint64_t devStart,
                 std::vector<float>& scratch);
  // The device has played up to deviceFrames: move the play cursor, set crossed events.
  // True when the buffer stopped (a one-shot buffer reached its end).
  bool PlayedLocked(std::uint64_t deviceFrames);
  // The device object went: the buffer stops without notifications.
  void DetachLocked();

 private:
  ~SoundBuffer() override;
  void StopLocked();
  void FireStopLocked();
  void FireCrossedLocked(double fromFrames, double toFrames);
  std::uint32_t Frames() const { return FFrames; }

  std::shared_ptr<Mixer> FMixer;
  std::atomic<ULONG> FRefs{1};
  const DWORD FFlags;
  const bool FPrimary;
  const kvaudio::StreamFormat FFormat;
  std::vector<std::uint8_t> FRawFormat;  // the format record as given
  std::vector<std::uint8_t> FData;
  const std::uint32_t FBlock;
  const std::uint32_t FFrames;  // whole frames in the buffer; the cursors wrap there
  kvaudio::ChannelMatrix FMatrix;
  int FMatrixFor = 0;  // the primary channel count FMatrix was made for

  // Under the mixer's Lock. Positions are frames counted on without wrapping.
  bool FPlaying = false;
  bool FLooping = false;
  double FPlayPos = 0;
  double FMixPos = 0;
  double FEndPos = 0;  // a one-shot buffer stops here
  bool FMixEnded = false;
  struct Snapshot {
    std::uint64_t Dev;
    double Pos;
    double Step;
  };
  std::deque<Snapshot> FSnapshots;
  std::vector<DSBPOSITIONNOTIFY> FNotify;
};

}  // namespace kvds
