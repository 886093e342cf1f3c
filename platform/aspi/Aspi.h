// ASPI for the CD ripper: the two entry points of the built-in module "WNASPI32.DLL" and the
// request blocks they carry. Requests reach either the kernel's SCSI generic interface
// (SG_IO on /dev/sr* or /dev/sg*) or a virtual MMC drive serving a disc image, chosen by
// ASPI_VIRTUAL_DISC (the image's path; SG_IO when unset). Only CD/DVD devices (SCSI type 5)
// are ever addressed, so no command can reach a disk.
#pragma once
#include <cstddef>

#include "WinTypes.h"

// ---- commands, status values and flags ----
constexpr BYTE SC_HA_INQUIRY = 0x00;
constexpr BYTE SC_GET_DEV_TYPE = 0x01;
constexpr BYTE SC_EXEC_SCSI_CMD = 0x02;
constexpr BYTE SC_ABORT_SRB = 0x03;

constexpr BYTE SS_PENDING = 0x00;
constexpr BYTE SS_COMP = 0x01;
constexpr BYTE SS_ABORTED = 0x02;
constexpr BYTE SS_ERR = 0x04;
constexpr BYTE SS_INVALID_CMD = 0x80;
constexpr BYTE SS_INVALID_HA = 0x81;
constexpr BYTE SS_NO_DEVICE = 0x82;
constexpr BYTE SS_INVALID_SRB = 0xE0;

constexpr BYTE SRB_DIR_IN = 0x08;
constexpr BYTE SRB_DIR_OUT = 0x10;
constexpr BYTE SRB_EVENT_NOTIFY = 0x40;

constexpr BYTE STATUS_CHKCOND = 0x02;  // target status: check condition, sense data valid
constexpr int SENSE_LEN = 14;
constexpr BYTE DTYPE_CDROM = 5;

// ---- request blocks ----
// Every field in the order the ripper fills it; the buffer, event and aborted-block fields
// are pointer-sized, so the offsets after them differ from a 32-bit build (pinned below).
struct TSrbHeader {
  BYTE Cmd;
  BYTE Status;
  BYTE HaId;
  BYTE Flags;
  DWORD HdrRsvd;
};

struct THaInquirySrb {
  TSrbHeader Hdr;
  BYTE HaCount;
  BYTE HaScsiId;
  char ManagerId[16];
  char Identifier[16];
  BYTE Unique[16];
  WORD Rsvd1;
};

struct TDevTypeSrb {
  TSrbHeader Hdr;
  BYTE Target;
  BYTE Lun;
  BYTE DeviceType;
  BYTE Rsvd1;
};

struct TExecSrb {
  BYTE Cmd;     // SC_EXEC_SCSI_CMD
  BYTE Status;  // SS_* written by the library
  BYTE HaId;    // host adapter
  BYTE Flags;   // direction | SRB_EVENT_NOTIFY
  DWORD HdrRsvd;
  BYTE Target;
  BYTE Lun;
  WORD Rsvd1;
  DWORD BufLen;
  BYTE* BufPointer;
  BYTE SenseLen;  // 14
  BYTE CDBLen;    // at most 16
  BYTE HaStat;
  BYTE TargStat;    // STATUS_CHKCOND: sense data valid
  BYTE Rsvd2[4];    // keeps the event pointer aligned
  HANDLE PostProc;  // the event signalled on completion
  BYTE Rsvd3[20];
  BYTE CDBByte[16];
  BYTE SenseArea[SENSE_LEN];  // sense byte 2 holds the key in its low 4 bits
};

struct TAbortSrb {
  TSrbHeader Hdr;
  TExecSrb* ToAbort;
};

static_assert(offsetof(TExecSrb, Status) == 1 && offsetof(TExecSrb, Flags) == 3);
static_assert(offsetof(TExecSrb, Target) == 8 && offsetof(TExecSrb, Lun) == 9);
static_assert(offsetof(TExecSrb, BufLen) == 12 && offsetof(TExecSrb, BufPointer) == 16);
static_assert(offsetof(TExecSrb, SenseLen) == 16 + sizeof(void*));
static_assert(offsetof(TExecSrb, CDBLen) == 17 + sizeof(void*));
static_assert(offsetof(TExecSrb, TargStat) == 19 + sizeof(void*));
static_assert(offsetof(TExecSrb, PostProc) == 32 && offsetof(TExecSrb, Rsvd3) == 40);
static_assert(offsetof(TExecSrb, CDBByte) == 60 && offsetof(TExecSrb, SenseArea) == 76);
static_assert(offsetof(TAbortSrb, ToAbort) == 8 && sizeof(TAbortSrb) == 16);
static_assert(offsetof(TDevTypeSrb, DeviceType) == 10);

// ---- entry points ----
// Bits 8-15: SS_COMP; bits 0-7: the number of host adapters (0 when no CD drive exists).
DWORD GetASPI32SupportInfo();
// SC_EXEC_SCSI_CMD is queued for the transport thread: SS_PENDING, and the block's event is
// signalled when Status holds the outcome. An empty address or a bad block answers at once
// (the block's Status, not pending). SC_ABORT_SRB returns once the aborted request has left
// the transport: the transport never touches that block again.
DWORD SendASPI32Command(void* Srb);

// Adds "WNASPI32.DLL" to the built-in modules (called by each program's main).
void RegisterAspiModule();

// ---- WM_DEVICECHANGE ----
// Windows that get DBT_DEVICEARRIVAL (a volume) and DBT_DEVICEREMOVECOMPLETE as discs come
// and go: from a udev monitor for real drives, from the virtual drive on eject and load.
void AspiAddDeviceChangeWindow(HWND Wnd);
void AspiRemoveDeviceChangeWindow(HWND Wnd);

// ---- test hooks ----
// Drops the transport, so the next call chooses again from ASPI_VIRTUAL_DISC,
// ASPI_VIRTUAL_FAULTS, ASPI_SYSFS_ROOT (default "/sys") and ASPI_DEV_ROOT (default "/dev").
void AspiResetTransport();
// Faults of the virtual drive at target Target (as ASPI_VIRTUAL_FAULTS gives them):
// "jitter=B" start error up to B bytes in 4-byte steps on every read that does not begin at a
// track start; "fail=L" sector L fails once, "fail=LxN" N times, "fail=L!" always;
// "bigendian"; "swap" (channels); "hang=OP" the command with opcode OP never completes.
// Items are separated by commas. False when the text is malformed or no such drive exists.
bool AspiSetVirtualFaults(int Target, const char* Faults);
