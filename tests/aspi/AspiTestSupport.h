// Sending requests to the ASPI module as the ripper does: one block, its event, the wait.
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

#include "Aspi.h"
#include "WinKernel.h"

namespace kvtest {

struct AspiAnswer {
  BYTE Status = 0;
  BYTE TargStat = 0;
  BYTE SenseKey = 0;
  BYTE Asc = 0;
  DWORD Sent = 0;  // SendASPI32Command's result
};

inline AspiAnswer AspiExec(const std::vector<BYTE>& Cdb, BYTE Dir, std::vector<BYTE>& Buf, int Target = 0,
                           int Adapter = 0) {
  TExecSrb s{};
  s.Cmd = SC_EXEC_SCSI_CMD;
  s.HaId = static_cast<BYTE>(Adapter);
  s.Flags = static_cast<BYTE>(Dir | SRB_EVENT_NOTIFY);
  s.Target = static_cast<BYTE>(Target);
  s.BufLen = static_cast<DWORD>(Buf.size());
  s.BufPointer = Buf.empty() ? nullptr : Buf.data();
  s.SenseLen = SENSE_LEN;
  s.CDBLen = static_cast<BYTE>(Cdb.size());
  for (std::size_t i = 0; i < Cdb.size() && i < 16; ++i) s.CDBByte[i] = Cdb[i];
  HANDLE ev = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  s.PostProc = ev;
  AspiAnswer a;
  a.Sent = SendASPI32Command(&s);
  if (a.Sent == SS_PENDING) WaitForSingleObject(ev, 10000);
  CloseHandle(ev);
  a.Status = s.Status;
  a.TargStat = s.TargStat;
  a.SenseKey = s.SenseArea[2] & 0x0F;
  a.Asc = s.SenseArea[12];
  return a;
}

// Points the module at a virtual disc (empty: the SG_IO transport) and re-chooses.
inline void UseVirtualDisc(const std::string& Paths, const std::string& Faults = "") {
  if (Paths.empty())
    unsetenv("ASPI_VIRTUAL_DISC");
  else
    setenv("ASPI_VIRTUAL_DISC", Paths.c_str(), 1);
  if (Faults.empty())
    unsetenv("ASPI_VIRTUAL_FAULTS");
  else
    setenv("ASPI_VIRTUAL_FAULTS", Faults.c_str(), 1);
  AspiResetTransport();
}

}  // namespace kvtest
