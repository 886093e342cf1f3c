// The passes' stream calls as results: a read or write of exactly N bytes, and the flush by
// which a buffered file stream reports a failed write. A write or flush that fails leaves its
// text (the file and the system's reason, as the stream's EWriteError gives them) for the
// thread's TakeWriteFailure, since the passes report only that a write failed.
#pragma once
#include <cerrno>
#include <cstdint>
#include <exception>
#include <new>

#include "Streams.h"
#include "SysUtils.h"

namespace mxrio {

// The text of this thread's last failed write.
inline String& LastWriteFailure() {
  static thread_local String text;
  return text;
}

// Takes the text of this thread's last failed write ("" when none since the last take).
inline String TakeWriteFailure() {
  String text;
  text.swap(LastWriteFailure());
  return text;
}

// False when the stream ends first. A read the system fails is no end: its EReadError (the
// file and the reason) goes on to the caller, which shows it.
inline bool Read(TStream& S, void* Dst, std::int64_t N) { return S.Read(Dst, N) == N; }

inline bool Write(TStream& S, const void* Src, std::int64_t N) {
  try {
    S.WriteBuffer(Src, N);
    return true;
  } catch (const std::exception& e) {
    LastWriteFailure() =
        dynamic_cast<const std::bad_alloc*>(&e) != nullptr ? SysErrorMessage(ENOMEM) : String(e.what());
  } catch (...) {
  }
  return false;
}

inline bool Flush(TStream& S) {
  if (auto* f = dynamic_cast<TFileStream*>(&S)) {
    try {
      f->Flush();
    } catch (const std::exception& e) {
      LastWriteFailure() = e.what();
      return false;
    }
  }
  return true;
}

// What a failed stream step tells the user: a file that could not be opened, read, written or
// replaced names the file and the reason; anything else keeps the step's own text.
inline String FailureText(const std::exception& E, const String& Otherwise) {
  return dynamic_cast<const EStreamError*>(&E) != nullptr ? String(E.what()) : Otherwise;
}

}  // namespace mxrio
