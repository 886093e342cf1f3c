// The commands of the active drive over one transport. The dialog and the worker each hold
// one (their own copy of the transport); both share the unit state.
#pragma once
#include <functional>

#include "CdCommands.h"
#include "CdTypes.h"

// Carries one command and waits for it: the request status (1 = success). Implementations
// record the target status and sense key of every request they handed on.
class TCdTransport {
 public:
  virtual ~TCdTransport() = default;
  virtual Byte ExecuteSrb(Byte Dir, const Byte* Cdb, int CdbLen, Byte* Buf, DWORD BufLen, Byte Adpt,
                          Byte Trgt, Byte Lun) = 0;
  virtual DWORD SupportInfo() = 0;  // GetASPI32SupportInfo
};

// Where messages and questions go (message boxes on the dialog, nothing in the worker).
class TCdMessages {
 public:
  virtual ~TCdMessages() = default;
  virtual void Error(const String& Text) = 0;
  virtual void Information(const String& Text) = 0;
  virtual bool AskWarning(const String& Text) = 0;  // Yes/No; true for Yes
  virtual void Beep() = 0;
};

// Time for the spin-up, the retry waits and the drive test: the tick counter and Sleep of the
// platform, a manual clock in tests.
class TCdClock {
 public:
  virtual ~TCdClock() = default;
  virtual DWORD Ticks() = 0;
  virtual void Sleep(DWORD Ms) = 0;
};
TCdClock& PlatformCdClock();

class TCdDrive {
 public:
  TCdDrive(TCdTransport& Transport, TCdUnitState& Unit, TCdMessages& Messages)
      : Tx(Transport), U(Unit), Msg(Messages) {}

  // Sends to the active drive.
  Byte Send(Byte Dir, const TCdb& Cdb, Byte* Buf, DWORD Len);

  Byte InquiryDevice(Byte Adpt, Byte Trgt, Byte Lun, String& Vendor, String& Product, Word& Version);
  bool TestUnitReady();
  bool LoadEjectTray(bool Eject);
  bool ReadMechanismStatus(bool& DoorOpen, bool& ChangerReady);
  Byte PreventRemoval(bool Prevent);
  Byte ModeSelect(int ParamLen, Byte* Buf, bool PageFormat, int BufSize);
  Byte SetReadMode(Integer BlockLen, Byte Density);
  void SetRipDensity(bool On);
  Byte ModeSense10(Byte Page, Byte* Buf, Word Len, Byte Adpt, Byte Trgt, Byte Lun);
  Integer GetPhysicalInterface(Byte Adpt, Byte Trgt, Byte Lun);
  Byte ReadSubChannel(Byte Format, Byte* Buf, Byte Track, Word Len);
  bool IsAudioPlaying();
  bool ReadSectors(Byte* Buf, Integer Lba, Integer Sectors);
  void SetCDSpeed(Integer Speed);
  Byte ReadToc();  // into the unit's TocBuff
  Byte PlayAudio(Integer StartLba, Integer Sectors);
  Byte StopPlay();

  TCdTransport& Transport() { return Tx; }
  TCdUnitState& Unit() { return U; }
  TCdMessages& Messages() { return Msg; }

  // PreventRemoval disables (prevent) or enables (allow) the dialog's buttons first.
  std::function<void(bool Enable)> OnRemovalButtons;

 private:
  TCdTransport& Tx;
  TCdUnitState& U;
  TCdMessages& Msg;
};
