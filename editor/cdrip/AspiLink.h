// The transport of the dialog and of the worker: one command as an execute request to the
// bound "WNASPI32.DLL", waited for on its event for at most 10 seconds, aborted after that.
#pragma once
#include <functional>

#include "Aspi.h"
#include "CdDrive.h"
#include "WinApi.h"

// The library binding: module and entry points, null while unbound (the ripper's unit state).
struct TAspiBinding {
  HMODULE Module = nullptr;
  DWORD (*GetASPI32SupportInfo)() = nullptr;
  DWORD (*SendASPI32Command)(void* Srb) = nullptr;
};
extern TAspiBinding AspiLib;

class TAspiLink : public TCdTransport {
 public:
  static constexpr DWORD kWaitMs = 10000;

  // RecordError receives the last transport error (the owner's field).
  TAspiLink(TCdUnitState& Unit, std::function<void(DWORD)> RecordError)
      : U(Unit), Record(std::move(RecordError)) {}

  Byte ExecuteSrb(Byte Dir, const Byte* Cdb, int CdbLen, Byte* Buf, DWORD BufLen, Byte Adpt, Byte Trgt,
                  Byte Lun) override;
  DWORD SupportInfo() override;
  // Returns once the library no longer holds Srb.
  void AbortSrb(Byte Adpt, TExecSrb* Srb);

 private:
  void Keep(const TExecSrb& Srb);
  TCdUnitState& U;
  std::function<void(DWORD)> Record;
};
