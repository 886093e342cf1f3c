// The passes' stream calls as results: a read or write of exactly N bytes, and the flush by
// which a buffered file stream reports a failed write.
#pragma once
#include <cstdint>
#include <exception>

#include "Streams.h"

namespace mxrio {

// False when the stream ends first. A read the system fails is no end: its EReadError (the
// file and the reason) goes on to the caller, which shows it.
inline bool Read(TStream& S, void* Dst, std::int64_t N) { return S.Read(Dst, N) == N; }

inline bool Write(TStream& S, const void* Src, std::int64_t N) {
  try {
    return S.Write(Src, N) == N;
  } catch (...) {
    return false;
  }
}

inline bool Flush(TStream& S) {
  if (auto* f = dynamic_cast<TFileStream*>(&S)) {
    try {
      f->Flush();
    } catch (...) {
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
