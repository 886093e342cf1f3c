// A ripped track or the drive test's file: the 44-byte CD-format header (44,100 Hz, 16-bit
// stereo) and the blocks, written through the safe writer, so an existing file is replaced
// only by a complete new one.
#pragma once
#include "SafeFileWriter.h"
#include "SysTypes.h"

class TRipWavFile {
 public:
  // Starts the file with its header: data size DataSize, RIFF size DataSize + 36.
  bool Create(const String& Path, Cardinal DataSize);
  // Bytes written (fewer on a failed write).
  Integer Write(const Byte* Data, Integer Count);
  // Pads the data to whole frames and, when its size differs from the header's, rewrites both
  // sizes (FixSizes), then replaces the target. False with Error() on any failure.
  bool Finish(bool FixSizes, Cardinal HeaderDataSize);
  void Abandon() { Out.Abandon(); }
  UInt64 Size() const { return Out.Written(); }
  String Error() const { return Out.Error(); }
  // The message of a failed write or finish: the text, the file and the system's reason.
  String WriteFailureText() const {
    return "Wav File Write Error - Aborting\n\r" + Out.Target() + "\n\r" + Out.Error();
  }

 private:
  SafeFileWriter Out;
};
