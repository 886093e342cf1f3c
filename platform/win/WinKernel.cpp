// Events and waits on the rtl's kernel objects, global memory, memory and disk status.
#include "WinKernel.h"

#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "StreamBlocks.h"
#include "SyncKernel.h"
#include "SystemMemory.h"

namespace {

// Per thread, so a failing call on one thread does not change what GetLastError returns on
// another.
thread_local DWORD gWkLastError = 0;

// Null when the handle is not in the kvsync table, with ERROR_INVALID_HANDLE set.
std::shared_ptr<kvsync::WaitObject> WkFindOrFail(HANDLE h) {
  auto obj = kvsync::FindHandle(h);
  if (!obj) SetLastError(ERROR_INVALID_HANDLE);
  return obj;
}

// The events of this layer, so that SetEvent on a thread handle is refused.
class WkEventObject : public kvsync::WaitObject {
 public:
  using WaitObject::WaitObject;
};

// Accepts only objects made by CreateEvent here; any other wait object under the handle, such as a
// thread's, is refused with ERROR_INVALID_HANDLE.
std::shared_ptr<kvsync::WaitObject> WkFindEvent(HANDLE h) {
  auto obj = WkFindOrFail(h);
  if (obj && !dynamic_cast<WkEventObject*>(obj.get())) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return obj;
}

// Saturates instead of wrapping: 8 GiB (0x200000000) reports 0xFFFFFFFF rather than 0.
DWORD WkCap32(UInt64 v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(v); }

// A folder to ask statvfs: the path when it is a folder, else the folder it names a file in.
String WkStatFolderOf(const String& path) {
  struct stat st;
  // The path itself when stat finds a directory; otherwise its parent by the last slash, whether
  // or not the file exists: "/data/x.txt" gives "/data", "x.txt" gives ".", "/x" gives "/".
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return path;
  std::size_t slash = path.find_last_of('/');
  if (slash == String::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool WkStatDisk(const String& path, UInt64& freeToCaller, UInt64& total, UInt64& totalFree) {
  if (path.empty()) return false;
  struct statvfs sv;
  if (::statvfs(WkStatFolderOf(path).c_str(), &sv) != 0) return false;
  // Block counts are in fragment units (f_frsize); f_bsize is used only when that is zero.
  const UInt64 unit = sv.f_frsize ? sv.f_frsize : sv.f_bsize;
  // f_bavail leaves out blocks reserved for the superuser, f_bfree counts them.
  freeToCaller = static_cast<UInt64>(sv.f_bavail) * unit;
  total = static_cast<UInt64>(sv.f_blocks) * unit;
  totalFree = static_cast<UInt64>(sv.f_bfree) * unit;
  return true;
}

// Global blocks carry their size in front; 16 bytes keep the data aligned as malloc's.
struct WkGlobalHeader {
  SIZE_T size;
  SIZE_T magic;
};
// Written by GlobalAlloc and cleared by GlobalFree, so that WkHeaderOf can tell a live block.
constexpr SIZE_T kWkGlobalMagic = 0x474C4F42414C4D45ull;

WkGlobalHeader* WkHeaderOf(HGLOBAL mem) {
  if (!mem) return nullptr;
  // The header sits directly before the pointer the caller holds.
  WkGlobalHeader* h = static_cast<WkGlobalHeader*>(mem) - 1;
  return h->magic == kWkGlobalMagic ? h : nullptr;
}

}  // namespace

DWORD GetLastError() { return gWkLastError; }
void SetLastError(DWORD Code) { gWkLastError = Code; }

// ---- events and waits ----

HANDLE CreateEvent(void* /*EventAttributes*/, BOOL ManualReset, BOOL InitialState, LPCSTR /*Name*/) {
  // Any nonzero BOOL counts as true; the handle table holds the new event.
  return kvsync::AddHandle(std::make_shared<WkEventObject>(ManualReset != FALSE, InitialState != FALSE));
}

BOOL SetEvent(HANDLE Event) {
  auto obj = WkFindEvent(Event);
  if (!obj) return FALSE;
  kvsync::Signal(obj, true);
  return TRUE;
}

BOOL ResetEvent(HANDLE Event) {
  auto obj = WkFindEvent(Event);
  if (!obj) return FALSE;
  kvsync::Signal(obj, false);
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE Handle, DWORD Milliseconds) {
  return WaitForMultipleObjects(1, &Handle, FALSE, Milliseconds);
}

DWORD WaitForMultipleObjects(DWORD Count, const HANDLE* Handles, BOOL WaitAll, DWORD Milliseconds) {
  // Nothing is waited on when the count or the array is bad.
  if (Count == 0 || Count > MAXIMUM_WAIT_OBJECTS || !Handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<kvsync::WaitObject>> objs;
  objs.reserve(Count);
  // Every handle is resolved before waiting; the first unknown one fails the whole call with
  // ERROR_INVALID_HANDLE. The shared pointers keep each object alive through the wait.
  for (DWORD i = 0; i < Count; ++i) {
    auto obj = WkFindOrFail(Handles[i]);
    if (!obj) return WAIT_FAILED;
    objs.push_back(std::move(obj));
  }
  std::uint32_t r = kvsync::WaitFor(objs, WaitAll != FALSE, Milliseconds);
  if (r == kvsync::kWaitTimeout) return WAIT_TIMEOUT;
  if (r == kvsync::kWaitFailed) return WAIT_FAILED;
  // r indexes objs, which follows the order of Handles: the third handle signalled gives
  // WAIT_OBJECT_0 + 2.
  return WAIT_OBJECT_0 + r;
}

BOOL CloseHandle(HANDLE Handle) {
  // Only events may be closed; a thread handle or an unknown handle fails, and so does a handle
  // that is gone by the time it is removed.
  if (!WkFindEvent(Handle) || !kvsync::RemoveHandle(Handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL GetExitCodeThread(HANDLE Thread, DWORD* ExitCode) {
  auto obj = WkFindOrFail(Thread);
  // A cast of a null pointer gives null, so an unknown handle and a handle that is not a thread
  // both fail here.
  auto* thread = dynamic_cast<kvsync::ThreadObject*>(obj.get());
  if (!thread || !ExitCode) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Under the kernel lock the signalled state and the exit code are read as one pair.
  std::lock_guard<std::mutex> guard(kvsync::KernelLock());
  *ExitCode = thread->SignaledLocked() ? thread->ExitCodeLocked() : STILL_ACTIVE;
  return TRUE;
}

// ---- global memory ----

HGLOBAL GlobalAlloc(UINT Flags, SIZE_T Bytes) {
  // Keeps header plus Bytes from wrapping: Bytes = SIZE_MAX would otherwise make a tiny total.
  if (Bytes > SIZE_MAX - sizeof(WkGlobalHeader)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const SIZE_T total = sizeof(WkGlobalHeader) + Bytes;
  void* raw = (Flags & GMEM_ZEROINIT) ? std::calloc(1, total) : std::malloc(total);
  if (!raw) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* h = static_cast<WkGlobalHeader*>(raw);
  h->size = Bytes;
  h->magic = kWkGlobalMagic;
  // The caller gets the address just past the header, and that address is the HGLOBAL.
  return h + 1;
}

// No lock count is kept: a live block locks to its own address.
void* GlobalLock(HGLOBAL Mem) { return WkHeaderOf(Mem) ? Mem : nullptr; }

BOOL GlobalUnlock(HGLOBAL /*Mem*/) { return FALSE; }

HGLOBAL GlobalFree(HGLOBAL Mem) {
  WkGlobalHeader* h = WkHeaderOf(Mem);
  // A null handle returns null and sets no error.
  if (!Mem) return nullptr;
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    // A handle that is not a live block comes back unchanged, the failing result.
    return Mem;
  }
  h->magic = 0;
  std::free(h);
  return nullptr;
}

SIZE_T GlobalSize(HGLOBAL Mem) {
  WkGlobalHeader* h = WkHeaderOf(Mem);
  return h ? h->size : 0;
}

// The handle is the block's address, so this only removes const, without checking anything.
HGLOBAL GlobalHandle(const void* Mem) { return const_cast<void*>(Mem); }

// ---- memory status ----

namespace {

// Empty by default, which means the system's figures are read.
std::function<bool(KvMemoryFigures&)>& WkMemoryFiguresSource() {
  static std::function<bool(KvMemoryFigures&)> source;
  return source;
}

bool WkReadSystemFigures(KvMemoryFigures& f) {
  TSystemMemory m;
  if (!ReadSystemMemory(m)) return false;
  f.TotalPhys = m.Total;
  f.AvailPhys = m.Available;
  // Page-file figures are memory plus swap: 8 GiB of RAM and 2 GiB of swap give a TotalPageFile of
  // 10 GiB.
  f.TotalPageFile = m.Total + m.SwapTotal;
  f.AvailPageFile = m.Available + m.SwapFree;
  // The address space: the user half of x86-64 unless a limit says less.
  UInt64 space = 1ull << 47;
  struct rlimit rl;
  // Only a finite soft address-space limit below 2^47 bytes lowers the figure.
  if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < space)
    space = rl.rlim_cur;
  UInt64 used = 0;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0) {
      // VmSize is given in kB; used stays 0 when the line is missing or the file cannot be read.
      used = std::strtoull(line.c_str() + 7, nullptr, 10) * 1024;
      break;
    }
  }
  f.TotalVirtual = space;
  // Clamped at 0 when the process has mapped more than the space allows.
  f.AvailVirtual = used < space ? space - used : 0;
  return true;
}

}  // namespace

bool KvReadMemoryFigures(KvMemoryFigures& f) {
  const auto& source = WkMemoryFiguresSource();
  // A test's source replaces the system read entirely, and its false is passed on.
  if (!(source ? source(f) : WkReadSystemFigures(f))) return false;
  // Freed stream blocks kept for reuse are ours to give up at once: free, as far as any memory
  // rule is concerned.
  const UInt64 kept = KeptStreamBytes();
  // Kept bytes are added to what is available, capped at the total (or at the available figure, if
  // a source reports more than the total): total 100, available 90 and kept 20 give 100.
  f.AvailPhys = std::min(f.AvailPhys + kept, std::max(f.TotalPhys, f.AvailPhys));
  f.AvailPageFile = std::min(f.AvailPageFile + kept, std::max(f.TotalPageFile, f.AvailPageFile));
  return true;
}

void KvSetMemoryFiguresForTests(std::function<bool(KvMemoryFigures&)> Source) {
  // What a test sets is then all there is, until a large stream is freed again.
  if (Source) GiveBackKeptStreamBlocks();
  WkMemoryFiguresSource() = std::move(Source);
}

void GlobalMemoryStatus(MEMORYSTATUS* Buffer) {
  if (!Buffer) return;
  // Zeroed first, so a failed read leaves dwLength set and every figure 0.
  std::memset(Buffer, 0, sizeof(*Buffer));
  Buffer->dwLength = sizeof(MEMORYSTATUS);
  KvMemoryFigures f{};
  if (!KvReadMemoryFigures(f)) return;
  // Uses the uncapped figures and skips a zero total; 16 GiB total with 4 GiB available gives a
  // load of 75.
  if (f.TotalPhys > 0) {
    UInt64 inUse = f.TotalPhys > f.AvailPhys ? f.TotalPhys - f.AvailPhys : 0;
    Buffer->dwMemoryLoad = static_cast<DWORD>(inUse * 100 / f.TotalPhys);
  }
  Buffer->dwTotalPhys = WkCap32(f.TotalPhys);
  Buffer->dwAvailPhys = WkCap32(f.AvailPhys);
  Buffer->dwTotalPageFile = WkCap32(f.TotalPageFile);
  Buffer->dwAvailPageFile = WkCap32(f.AvailPageFile);
  Buffer->dwTotalVirtual = WkCap32(f.TotalVirtual);
  Buffer->dwAvailVirtual = WkCap32(f.AvailVirtual);
}

// ---- disk space ----

BOOL GetDiskFreeSpaceEx(LPCSTR Directory, ULARGE_INTEGER* FreeBytesAvailableToCaller,
                        ULARGE_INTEGER* TotalNumberOfBytes, ULARGE_INTEGER* TotalNumberOfFreeBytes) {
  UInt64 avail, total, totalFree;
  // A null directory or a failed statvfs sets ERROR_PATH_NOT_FOUND and writes no output.
  if (!Directory || !WkStatDisk(Directory, avail, total, totalFree)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  // Each output pointer is optional; a null one is skipped.
  if (FreeBytesAvailableToCaller) *FreeBytesAvailableToCaller = avail;
  if (TotalNumberOfBytes) *TotalNumberOfBytes = total;
  if (TotalNumberOfFreeBytes) *TotalNumberOfFreeBytes = totalFree;
  return TRUE;
}

Int64 DiskFreeOf(const String& Path) {
  UInt64 avail, total, totalFree;
  // -1 marks that the disk could not be asked; otherwise the byte count as a signed value.
  return WkStatDisk(Path, avail, total, totalFree) ? static_cast<Int64>(avail) : -1;
}

Int64 DiskSizeOf(const String& Path) {
  UInt64 avail, total, totalFree;
  return WkStatDisk(Path, avail, total, totalFree) ? static_cast<Int64>(total) : -1;
}
