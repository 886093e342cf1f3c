// Writing a whole file so that the old one survives every failure (SafeFileWriter): the
// pieces stream into a temporary beside the target, which replaces it once its size is
// checked and it is synced.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "SysTypes.h"

struct TSaveOutcome {
  enum TKind { Ok, SizeMismatch, Failed };
  TKind Kind = Failed;
  String Error;  // the system's text for a failure (a refused target included)
};

struct TSavePiece {
  const void* Data;
  std::size_t Size;
};

// Writes the pieces, in order, as the new contents of Path.
TSaveOutcome SaveFileSafely(const String& Path, const std::vector<TSavePiece>& Pieces);

// A failed save's message: the command's own Text, then the file and the system's reason, each
// on a line of its own.
String SaveFailureText(const String& Text, const String& Path, const String& Reason);

// Whether a save of Need bytes may go to Name, asked before anything is written; false once it
// has said why not. The free space of the folder Name goes to, in 64 bits; a shortage shows
// SpaceText with the folder and both figures. A folder that does not exist has no space to ask
// about, and one where no file can be created (not writable, or a file system that takes no
// files, whose free space reads 0) has none to lack: FailText says so, with the file and the
// system's reason.
bool FileHasSpace(const String& Name, Int64 Need, const char* SpaceText, const char* FailText);

// Saves a result that would be lost with a failed save (a long computation's): AskName runs the
// save dialog (false: cancelled), Save writes the file ("" or the reason it failed). A failure
// shows Text with the file and the reason, and the dialog comes again with the result kept,
// until a save succeeds or the user cancels. The name saved, or "".
String SaveOfferingAgain(const String& Text, const std::function<bool(String& Name)>& AskName,
                         const std::function<String(const String& Name)>& Save);

// Test hook: the size the written temporary file is taken to have (to exercise the size
// check); an empty function restores the real size.
void SetSaveSizeProbeForTests(std::function<long long(long long RealSize)> Probe);
