// The module's entry points: requests are checked here and executed one at a time by a
// transport thread, which signals each request's event when its status is final.
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "AspiTransport.h"
#include "WinKernel.h"
#include "WinShell.h"

namespace kvaspi {
namespace {

// One queued request. The cancel flag is shared so that the copy held in Running and the store
// made by Abort reach the same flag, which stays alive while Execute reads it.
struct Pending {
  TExecSrb* Srb;
  std::shared_ptr<std::atomic<bool>> Cancel;
};

// Owns the transport and its thread. Requests wait in Queue; Running is the one being
// executed (its block must not be released until it has left).
class Module {
 public:
  // Aborts the queued requests, cancels the running one and joins the thread.
  ~Module() { Shutdown(); }

  // Chooses the transport on first use, under Lock. Every caller treats a null transport as no
  // adapter.
  Transport* Get() {
    std::lock_guard<std::mutex> guard(Lock);
    if (!Tx) Tx = Choose();
    return Tx.get();
  }

  void Queue(TExecSrb* Srb) {
    std::lock_guard<std::mutex> guard(Lock);
    // The worker thread starts with the first request, and again after Reset has moved the old
    // thread out.
    if (!Worker.joinable()) Worker = std::thread([this] { Run(); });
    Waiting.push_back(Pending{Srb, std::make_shared<std::atomic<bool>>(false)});
    Changed.notify_all();
  }

  // Returns once Srb is neither queued nor running.
  bool Abort(TExecSrb* Srb) {
    std::unique_lock<std::mutex> guard(Lock);
    for (auto it = Waiting.begin(); it != Waiting.end(); ++it) {
      if (it->Srb == Srb) {
        // A request that is still waiting is removed and marked SS_ABORTED, and its event is not
        // signalled.
        Waiting.erase(it);
        Srb->Status = SS_ABORTED;
        return true;
      }
    }
    // A block that is neither waiting nor running, because it already finished or was never
    // queued, is not found, and the caller gets SS_INVALID_SRB.
    if (Running.Srb != Srb) return false;
    Running.Cancel->store(true);
    // Releases Lock and waits until Run clears Running after Execute returns. With a transport
    // that ignores Cancel, as SG_IO does, this waits for the command's own time-out.
    Changed.wait(guard, [&] { return Running.Srb != Srb; });
    return true;
  }

  void Reset() {
    // Shutdown comes first so that no request runs while the transport goes. Clearing Stopping
    // lets the next Queue start a new thread, and the next Get chooses the transport anew.
    Shutdown();
    std::lock_guard<std::mutex> guard(Lock);
    if (Tx) Tx->WatchMedia(false);
    Tx.reset();
    Stopping = false;
  }

  void Watch(bool On) {
    if (Transport* t = Get()) t->WatchMedia(On);
  }

 private:
  // A set, non-empty ASPI_VIRTUAL_DISC selects the virtual drive; an empty root variable falls
  // back to /sys or /dev.
  static std::unique_ptr<Transport> Choose() {
    const char* disc = std::getenv("ASPI_VIRTUAL_DISC");
    if (disc && *disc) {
      const char* faults = std::getenv("ASPI_VIRTUAL_FAULTS");
      return MakeVirtualTransport(disc, faults ? faults : "");
    }
    const char* sys = std::getenv("ASPI_SYSFS_ROOT");
    const char* dev = std::getenv("ASPI_DEV_ROOT");
    return MakeSgTransport(sys && *sys ? sys : "/sys", dev && *dev ? dev : "/dev");
  }

  void Run() {
    std::unique_lock<std::mutex> guard(Lock);
    for (;;) {
      // Stopping wins over waiting requests, since Shutdown has already marked them aborted and
      // cleared them.
      Changed.wait(guard, [&] { return Stopping || !Waiting.empty(); });
      if (Stopping) return;
      Running = Waiting.front();
      Waiting.pop_front();
      Transport* t = Tx.get();
      // Lock is released during Execute so that Queue, Abort and Get can proceed meanwhile.
      guard.unlock();
      TExecSrb* srb = Running.Srb;
      if (t)
        t->Execute(*srb, *Running.Cancel);
      else
        srb->Status = SS_NO_DEVICE;
      guard.lock();
      // A cancelled request is marked aborted and its event is not signalled. Otherwise the event
      // is set only when the caller asked for notification, after Status is final.
      if (Running.Cancel->load()) {
        srb->Status = SS_ABORTED;  // the caller gave up; its abort waits for this
      } else if (srb->Flags & SRB_EVENT_NOTIFY) {
        SetEvent(srb->PostProc);
      }
      // Clearing Running and notifying releases an Abort that waits on this block.
      Running = Pending{nullptr, nullptr};
      Changed.notify_all();
    }
  }

  void Shutdown() {
    std::thread t;
    {
      std::lock_guard<std::mutex> guard(Lock);
      Stopping = true;
      // Waiting requests end as SS_ABORTED without their events being signalled. The running
      // request is only asked to stop, and join waits for it.
      for (auto& p : Waiting) p.Srb->Status = SS_ABORTED;
      Waiting.clear();
      if (Running.Cancel) Running.Cancel->store(true);
      Changed.notify_all();
      t = std::move(Worker);
    }
    // The join happens outside Lock, because Run needs Lock to finish.
    if (t.joinable()) t.join();
  }

  std::mutex Lock;
  std::condition_variable Changed;
  std::unique_ptr<Transport> Tx;
  std::thread Worker;
  std::deque<Pending> Waiting;
  Pending Running{nullptr, nullptr};
  bool Stopping = false;
};

Module& TheModule() {
  static Module* m = new Module;  // lives to the end: a late request must find it
  return *m;
}

struct WindowList {
  std::mutex Lock;
  std::vector<HWND> Windows;
};

WindowList& Listeners() {
  // Never destroyed, like the module.
  static WindowList* w = new WindowList;
  return *w;
}

}  // namespace

void SetCheckCondition(TExecSrb& Srb, BYTE Key, BYTE Asc, BYTE Ascq) {
  Srb.Status = SS_ERR;
  Srb.TargStat = STATUS_CHKCOND;
  std::memset(Srb.SenseArea, 0, sizeof Srb.SenseArea);
  // Fixed-format sense data: the 6 additional bytes counted in byte 7 make 8 + 6 = 14 bytes, which
  // is SENSE_LEN.
  Srb.SenseArea[0] = 0x70;
  Srb.SenseArea[2] = Key;
  Srb.SenseArea[7] = 6;
  Srb.SenseArea[12] = Asc;
  Srb.SenseArea[13] = Ascq;
}

void PostMediaChange(bool Arrived) {
  // The record the message points to must outlive its dispatch: one static copy each.
  static const DEV_BROADCAST_VOLUME kVolume{sizeof(DEV_BROADCAST_VOLUME), DBT_DEVTYP_VOLUME, 0, 0,
                                            DBTF_MEDIA};
  // The list is copied under the lock and posted outside it, so a window may register or leave
  // meanwhile.
  std::vector<HWND> windows;
  {
    std::lock_guard<std::mutex> guard(Listeners().Lock);
    windows = Listeners().Windows;
  }
  for (HWND w : windows) {
    PostMessage(w, WM_DEVICECHANGE, Arrived ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE,
                reinterpret_cast<LPARAM>(&kVolume));
  }
}

bool AnyDeviceChangeWindow() {
  std::lock_guard<std::mutex> guard(Listeners().Lock);
  return !Listeners().Windows.empty();
}

}  // namespace kvaspi

using kvaspi::TheModule;

DWORD GetASPI32SupportInfo() {
  kvaspi::Transport* t = TheModule().Get();
  const int n = t ? t->AdapterCount() : 0;
  // Example: one adapter gives 0x0101; a count above 255 keeps only its low byte.
  return (static_cast<DWORD>(SS_COMP) << 8) | static_cast<DWORD>(n & 0xFF);
}

DWORD SendASPI32Command(void* Srb) {
  if (!Srb) return SS_INVALID_SRB;
  auto* hdr = static_cast<TSrbHeader*>(Srb);
  kvaspi::Transport* t = TheModule().Get();
  const int adapters = t ? t->AdapterCount() : 0;
  switch (hdr->Cmd) {
    case SC_HA_INQUIRY: {
      auto* s = static_cast<THaInquirySrb*>(Srb);
      s->HaCount = static_cast<BYTE>(adapters);
      // The strings are zeroed first, so strncpy, limited to 15 bytes, always leaves a terminator.
      s->HaScsiId = 7;
      std::memset(s->ManagerId, 0, sizeof s->ManagerId);
      std::memset(s->Identifier, 0, sizeof s->Identifier);
      std::strncpy(s->ManagerId, "ASPI for Linux", sizeof s->ManagerId - 1);
      std::strncpy(s->Identifier, t && adapters ? "SCSI generic" : "", sizeof s->Identifier - 1);
      // HaId 0 is accepted even with no adapters; any other HaId must be below the adapter count.
      hdr->Status = hdr->HaId < adapters || hdr->HaId == 0 ? SS_COMP : SS_INVALID_HA;
      return hdr->Status;
    }
    case SC_GET_DEV_TYPE: {
      auto* s = static_cast<TDevTypeSrb*>(Srb);
      const bool there = t && t->HasDevice(hdr->HaId, s->Target, s->Lun);
      // An empty address answers with device type 0x1F and SS_NO_DEVICE.
      s->DeviceType = there ? DTYPE_CDROM : 0x1F;
      hdr->Status = there ? SS_COMP : SS_NO_DEVICE;
      return hdr->Status;
    }
    case SC_EXEC_SCSI_CMD: {
      auto* s = static_cast<TExecSrb*>(Srb);
      // The CDB length must be 1 to 16, and a nonzero BufLen needs a buffer; a block that breaks
      // either rule fails before any device lookup.
      if (s->CDBLen == 0 || s->CDBLen > 16 || (s->BufLen > 0 && !s->BufPointer)) {
        s->Status = SS_INVALID_SRB;
        return s->Status;
      }
      // Because the address is checked here, a transport only executes requests for devices that
      // exist.
      if (!t || !t->HasDevice(s->HaId, s->Target, s->Lun)) {
        s->Status = SS_ERR;  // nothing at this address: answered at once
        s->TargStat = 0;
        return s->Status;
      }
      // The caller sees SS_PENDING until the transport thread writes the final status and sets the
      // event.
      s->Status = SS_PENDING;
      TheModule().Queue(s);
      return SS_PENDING;
    }
    case SC_ABORT_SRB: {
      auto* s = static_cast<TAbortSrb*>(Srb);
      // A null ToAbort, or a block that is not found, gives SS_INVALID_SRB.
      hdr->Status = s->ToAbort && TheModule().Abort(s->ToAbort) ? SS_COMP : SS_INVALID_SRB;
      return hdr->Status;
    }
    default:
      hdr->Status = SS_INVALID_CMD;
      return hdr->Status;
  }
}

void RegisterAspiModule() {
  RegisterBuiltinModule("WNASPI32.DLL",
                        {{"GetASPI32SupportInfo", reinterpret_cast<void*>(&GetASPI32SupportInfo)},
                         {"SendASPI32Command", reinterpret_cast<void*>(&SendASPI32Command)}});
}

void AspiAddDeviceChangeWindow(HWND Wnd) {
  bool first;
  {
    std::lock_guard<std::mutex> guard(kvaspi::Listeners().Lock);
    first = kvaspi::Listeners().Windows.empty();
    kvaspi::Listeners().Windows.push_back(Wnd);
  }
  // Only the first window starts watching, and it does so outside the list lock.
  if (first) TheModule().Watch(true);
}

void AspiRemoveDeviceChangeWindow(HWND Wnd) {
  bool last;
  {
    std::lock_guard<std::mutex> guard(kvaspi::Listeners().Lock);
    auto& w = kvaspi::Listeners().Windows;
    // std::erase removes every copy of Wnd, so a window added twice leaves with one call; the last
    // removal stops watching.
    std::erase(w, Wnd);
    last = w.empty();
  }
  if (last) TheModule().Watch(false);
}

void AspiResetTransport() { TheModule().Reset(); }

bool AspiSetVirtualFaults(int Target, const char* Faults) {
  kvaspi::Transport* t = TheModule().Get();
  // Returns false with the SG_IO transport, which keeps the base SetFaults. A null Faults counts
  // as empty text, which parses to no faults and clears the drive's faults.
  return t && t->SetFaults(Target, Faults ? Faults : "");
}
