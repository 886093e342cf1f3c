// The codec libraries' way of writing a file the caller named (SafeFileWriter): the bytes go to
// a new unique file beside it, which replaces the named file only when complete, of the size
// written, and synced. A failure or a cancel removes that new file and leaves whatever the name
// held before untouched.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "SafeFileWriter.h"

class CodecOutFile {
 public:
  // Creates the new file for target; false when the folder cannot take it or the target is a
  // file that may not be written.
  bool Begin(const std::string& target) { return out_.Begin(target); }

  int Fd() const { return out_.Fd(); }
  const std::string& Target() const { return out_.Target(); }

  // Writes all of n bytes (at the end, or at an offset for a header patch); false on any
  // failure, which also drops the new file.
  bool Write(const void* p, std::size_t n) { return out_.Write(p, n); }
  bool WriteAt(const void* p, std::size_t n, off_t at) {
    return at >= 0 && out_.WriteAt(p, n, static_cast<std::uint64_t>(at));
  }

  // Moves the file over the target when it holds every byte written.
  bool Commit() { return out_.Active() && out_.Commit(out_.Written()); }
  void Abandon() { out_.Abandon(); }

  // The system's reason for the last failure ("No space left on device").
  const std::string& Error() const { return out_.Error(); }
  // Its error number, for callers that read errno.
  int ErrorNumber() const { return out_.ErrorNumber(); }

 private:
  SafeFileWriter out_;
};
