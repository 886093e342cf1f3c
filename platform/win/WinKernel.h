// Kernel calls: events and waits, thread handles, global memory, memory and disk status,
// module loading. Safe from any thread unless noted.
#pragma once
#include <functional>
#include <initializer_list>
#include <string>

#include "WinTypes.h"

// ---- last error (per thread) ----
DWORD GetLastError();
void SetLastError(DWORD Code);

// ---- events and waits ----
// Attributes and Name are accepted and ignored (no named or shared events here).
HANDLE CreateEvent(void* EventAttributes, BOOL ManualReset, BOOL InitialState, LPCSTR Name);
BOOL SetEvent(HANDLE Event);
BOOL ResetEvent(HANDLE Event);
// Events and thread handles (TThread::Handle). A closed handle fails the call; a wait already
// under way keeps its objects alive.
DWORD WaitForSingleObject(HANDLE Handle, DWORD Milliseconds);
// Count 1..MAXIMUM_WAIT_OBJECTS; WAIT_OBJECT_0 + the lowest signaled index, or WAIT_OBJECT_0
// when WaitAll is true and all were signaled together; WAIT_TIMEOUT; WAIT_FAILED for a bad
// count or handle (GetLastError says which).
DWORD WaitForMultipleObjects(DWORD Count, const HANDLE* Handles, BOOL WaitAll, DWORD Milliseconds);
BOOL CloseHandle(HANDLE Handle);  // events only; a TThread owns its handle
// STILL_ACTIVE while the thread has not finished (suspended included), else its ReturnValue.
BOOL GetExitCodeThread(HANDLE Thread, DWORD* ExitCode);

// ---- global memory: plain heap blocks; the handle is the block ----
HGLOBAL GlobalAlloc(UINT Flags, SIZE_T Bytes);  // GMEM_ZEROINIT zeroes; null on failure
void* GlobalLock(HGLOBAL Mem);
BOOL GlobalUnlock(HGLOBAL Mem);  // FALSE, as Windows reports an unlocked block
HGLOBAL GlobalFree(HGLOBAL Mem);  // null on success
SIZE_T GlobalSize(HGLOBAL Mem);
HGLOBAL GlobalHandle(const void* Mem);

// ---- memory status as a 32-bit program sees it: every figure capped at 0xFFFFFFFF ----
struct MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;     // percent of physical memory in use
  DWORD dwTotalPhys;      // MemTotal
  DWORD dwAvailPhys;      // MemAvailable + the kept stream blocks (StreamBlocks.h)
  DWORD dwTotalPageFile;  // MemTotal + SwapTotal
  DWORD dwAvailPageFile;  // MemAvailable + SwapFree + the kept stream blocks
  DWORD dwTotalVirtual;   // the address space the process may use
  DWORD dwAvailVirtual;   // what of it the process has not taken yet
};
void GlobalMemoryStatus(MEMORYSTATUS* Buffer);

// The same figures uncapped, in bytes (for code of our own that needs the real sizes).
struct KvMemoryFigures {
  UInt64 TotalPhys, AvailPhys, TotalPageFile, AvailPageFile, TotalVirtual, AvailVirtual;
};
bool KvReadMemoryFigures(KvMemoryFigures& Figures);
// Test hook: the figures come from Source in place of the system's (an empty function restores
// /proc/meminfo), so tests reach the memory rule's refusals. The kept stream blocks are given
// back when it is set, and those kept later still count as available.
void KvSetMemoryFiguresForTests(std::function<bool(KvMemoryFigures&)> Source);

// ---- disk space from statvfs, 64-bit ----
// Directory may be a folder or a file in it (existing or not: its folder is asked).
BOOL GetDiskFreeSpaceEx(LPCSTR Directory, ULARGE_INTEGER* FreeBytesAvailableToCaller,
                        ULARGE_INTEGER* TotalNumberOfBytes, ULARGE_INTEGER* TotalNumberOfFreeBytes);
Int64 DiskFreeOf(const String& Path);  // bytes free to the caller; -1 when it cannot be asked
Int64 DiskSizeOf(const String& Path);  // -1 likewise

// ---- module loading ----
// A built-in module: a name the program's main registers with its entry points, so that
// LoadLibrary(name) finds it without a file. Names compare ignoring case.
struct KvBuiltinSymbol {
  const char* Name;
  void* Address;
};
void RegisterBuiltinModule(const String& Name, std::initializer_list<KvBuiltinSymbol> Symbols);
// Test hook: the module becomes absent (LoadLibrary of it fails). True when it was there.
bool UnregisterBuiltinModule(const String& Name);

// A built-in name first; otherwise a full path loaded with dlopen (RTLD_NOW | RTLD_NODELETE),
// "X.dll" meaning "X.so". A bare name that is not built in is not searched for: it fails,
// so nothing is ever loaded from the current folder or a search path.
HMODULE LoadLibrary(LPCSTR FileName);
FARPROC GetProcAddress(HMODULE Module, LPCSTR ProcName);  // null with ERROR_PROC_NOT_FOUND
BOOL FreeLibrary(HMODULE Module);
// The file a module path stands for: Path itself when it exists, else Path with ".dll"
// replaced by ".so" when that exists; "" when neither does.
String ModuleFileOf(const String& Path);
bool ModuleFileExists(const String& Path);  // ModuleFileOf(Path) != ""
