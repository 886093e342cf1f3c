// One request at a time, synchronously.
#include "AspiLink.h"

#include <algorithm>
#include <cstring>

TAspiBinding AspiLib;

// Records the target status and the sense key (low four bits of sense byte 2) in the shared unit
// state, where TestUnitReady reads them after a request returns 4.
void TAspiLink::Keep(const TExecSrb& Srb) {
  U.LastTargStat = Srb.TargStat;
  U.LastSenseKey = Srb.SenseArea[2] & 0x0F;
}

DWORD TAspiLink::SupportInfo() { return AspiLib.GetASPI32SupportInfo ? AspiLib.GetASPI32SupportInfo() : 0; }

Byte TAspiLink::ExecuteSrb(Byte Dir, const Byte* Cdb, int CdbLen, Byte* Buf, DWORD BufLen, Byte Adpt,
                           Byte Trgt, Byte Lun) {
  // With no library bound, nothing is sent and the caller sees an invalid-command status.
  if (!AspiLib.SendASPI32Command) return SS_INVALID_CMD;
  HANDLE ev = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  if (!ev) return SS_ABORTED;
  TExecSrb s{};
  s.Cmd = SC_EXEC_SCSI_CMD;
  s.HaId = Adpt;
  s.Flags = static_cast<BYTE>(Dir | SRB_EVENT_NOTIFY);
  s.Target = Trgt;
  s.Lun = Lun;
  s.BufLen = BufLen;
  s.BufPointer = BufLen > 0 ? Buf : nullptr;
  s.SenseLen = SENSE_LEN;
  // The command length is clamped to 0..16, so CdbLen 20 copies and sends only 16 bytes.
  s.CDBLen = static_cast<BYTE>(std::clamp(CdbLen, 0, 16));
  s.PostProc = ev;
  std::memcpy(s.CDBByte, Cdb, s.CDBLen);
  ResetEvent(ev);
  // Any status other than pending means the library has already finished with the block, so its
  // status is final.
  if (AspiLib.SendASPI32Command(&s) != SS_PENDING) {
    if (Record) Record(0x82);
    CloseHandle(ev);
    Keep(s);
    return s.Status;
  }
  // After kWaitMs without the event, the request is aborted and the caller gets SS_ABORTED,
  // whatever status the block holds.
  if (WaitForSingleObject(ev, kWaitMs) != WAIT_OBJECT_0) {
    CloseHandle(ev);
    AbortSrb(Adpt, &s);  // the block lives on this stack: it must have left the library
    if (Record) Record(s.Status);
    Keep(s);
    return SS_ABORTED;
  }
  CloseHandle(ev);
  Keep(s);
  return s.Status;
}

void TAspiLink::AbortSrb(Byte Adpt, TExecSrb* Srb) {
  TAbortSrb a{};
  a.Hdr.Cmd = SC_ABORT_SRB;
  a.Hdr.HaId = Adpt;
  a.ToAbort = Srb;
  AspiLib.SendASPI32Command(&a);
}
