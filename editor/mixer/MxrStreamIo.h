// The passes' stream calls as results: a read or write of exactly N bytes, and the flush by
// which a buffered file stream reports a failed write.
#pragma once
#include <cstdint>

#include "Streams.h"

namespace mxrio {

inline bool Read(TStream& S, void* Dst, std::int64_t N) {
  try {
    return S.Read(Dst, N) == N;
  } catch (...) {
    return false;
  }
}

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

}  // namespace mxrio
