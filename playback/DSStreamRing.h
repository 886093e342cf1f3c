// The DirectSound streaming ring: one looping secondary buffer of four equal quarters (about
// one second), filled completely before playback and refilled one quarter at a time from the
// source stream whenever the play cursor leaves a quarter. The position notifications run the
// refill on the user-interface thread (through the notification thread's synchronized call).
//
// The owner supplies the source stream, where a playback starts, and its Stop; the ring stops
// at the stop point (the source's size - StopOffs) and fills what follows with silence.
#pragma once
#include <exception>
#include <functional>

#include "Classes.h"
#include "U_DS_Infce2.h"

// The ring's progress: where the refill writes next, how far the play cursor has come, and
// the end flags.
struct TWaveInfo {
  Cardinal BuffSize = 0;
  Cardinal NotifySize = 0;
  Cardinal NextWriteOffset = 0;
  Cardinal Progress = 0;
  Cardinal LastPos = 0;
  bool DonePlaying = false;
  bool LoopFile = false;
  bool FoundEnd = false;
  Cardinal DataSize = 0;
  Cardinal StartOffs = 0;
  Cardinal StopOffs = 0;
};

// The ring's state as its owner holds it: the progress record and the looping buffer.
struct TDSStreamFields {
  TWaveInfo gWaveInfo;
  TDirectSoundBuffer* gDSBStreamBuffer = nullptr;
};

class TDSStreamRing {
 public:
  static constexpr DWORD kStreamBuffFlags = 0x181E0;
  static constexpr int kNotifyCount = 5;

  explicit TDSStreamRing(TDSStreamFields& Fields) : F(Fields) {}
  // Frees the buffer it still holds.
  ~TDSStreamRing();
  TDSStreamRing(const TDSStreamRing&) = delete;
  TDSStreamRing& operator=(const TDSStreamRing&) = delete;

  TDSStreamFields& F;
  Byte SilenceByte = 0;  // 128 for 8-bit formats

  // ---- what the owner supplies ----
  // The source, read at its current position (playback seeks it first). Asked at every use,
  // since an edit may replace the owner's stream.
  std::function<TStream*()> Source;
  // Header size + data size of the source: the prefill reads no further.
  std::function<Cardinal()> DataEnd;
  std::function<Cardinal()> PlayStart;  // where a playback starts and a rewind goes back to
  std::function<void()> OnDone;         // a notification after DonePlaying: the owner's Stop
  std::function<bool()> IsPaused;
  std::function<void()> OnStopTimer;  // DSStop turns the owner's position timer off
  // A read of the source the system failed: the ring takes it for the end, so the playing
  // ends, and hands the error to the owner to tell once it has.
  std::function<void(const std::exception&)> OnReadError;

  // Sizes the ring for Format (A x R div 4, rounded up to whole frames, per quarter) and
  // creates the looping buffer on Device. Format points at the whole record (an EXTENSIBLE
  // one for the EXTENSIBLE route). QuarterBytes, when given, replaces the computed quarter.
  void DSCreateStreamBuff(TDirectSound* Device, WAVEFORMATEX* Format, Cardinal DataSize,
                          Cardinal QuarterBytes = 0);
  // The five positions (three quarter ends, the last byte, the stop) with Handler (the ring's
  // own DSNotify when empty) as the buffer's OnPosition.
  void DSSetNotify(TPositionEvent Handler = {});
  void DSPreFill();
  void DSNotify(TObject* Sender, Integer Index);
  // Stops the buffer and rewinds; frees it when n is above 10.
  void DSStop(Integer n);
  void DSRewind();

  // The stop point: the source's size - StopOffs.
  Cardinal StopPoint() const;

 private:
  TStream* SourceNow() const { return Source ? Source() : nullptr; }
  // Reads at most Max bytes from the source, never past Limit (a source offset).
  Cardinal ReadUpTo(void* Dst, Cardinal Max, Cardinal Limit);
  // Fills the locked regions from the source (Limit as above) and pads them with silence;
  // returns the bytes read.
  Cardinal FillRegions(void* P1, Cardinal N1, void* P2, Cardinal N2, Cardinal Limit);
  alignas(8) WAVEFORMATEXTENSIBLE FFormat{};  // the buffer's format, aligned
};
