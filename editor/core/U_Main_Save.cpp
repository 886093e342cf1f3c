// The safe whole-file writer behind Save, Save As, Save Selected As and a recording's file,
// and the check of a save's target before it.
#include "U_Main_Save.h"

#include <cerrno>
#include <cstdint>

#include "Dialogs.h"
#include "SafeFileWriter.h"
#include "SysUtils.h"
#include "WinKernel.h"

// Adapts the caller's probe, which works in long long, to the writer's probe, which works in
// unsigned 64-bit sizes; each size is cast on the way in and again on the way out.
void SetSaveSizeProbeForTests(std::function<long long(long long RealSize)> Probe) {
  // An empty Probe is passed on as nullptr rather than wrapped, because calling a wrapper around
  // an empty std::function would throw std::bad_function_call.
  if (!Probe) {
    SafeFileWriter::SetSizeProbeForTests(nullptr);
    return;
  }
  // The probe is moved into the lambda, so the writer's copy keeps it alive after the caller's
  // argument is gone.
  SafeFileWriter::SetSizeProbeForTests([Probe = std::move(Probe)](std::uint64_t Real) {
    return static_cast<std::uint64_t>(Probe(static_cast<long long>(Real)));
  });
}

TSaveOutcome SaveFileSafely(const String& Path, const std::vector<TSavePiece>& Pieces) {
  TSaveOutcome out;
  SafeFileWriter writer;
  // Running total of the piece sizes handed to Write. For example, pieces of 44 and 1000 bytes
  // give 1044, which Commit receives for its size check.
  std::uint64_t expected = 0;
  bool ok = writer.Begin(Path);
  for (const TSavePiece& p : Pieces) {
    // After Begin or any Write fails, no later piece is written, and Commit is never reached.
    if (!ok) break;
    ok = writer.Write(p.Data, p.Size);
    expected += p.Size;
  }
  if (ok && writer.Commit(expected)) {
    out.Kind = TSaveOutcome::Ok;
    return out;
  }
  // Both failure kinds carry the writer's error text; TSaveOutcome starts as Failed, so only the
  // path through Commit sets Ok.
  out.Kind = writer.SizeMismatch() ? TSaveOutcome::SizeMismatch : TSaveOutcome::Failed;
  out.Error = writer.Error();
  return out;
}

String SaveFailureText(const String& Text, const String& Path, const String& Reason) {
  // With Text "Save failed", Path "/a/b.wav" and an empty Reason, the result has two lines and no
  // trailing separator.
  String text = Text + "\n\r" + Path;
  if (!Reason.empty()) text += "\n\r" + Reason;
  return text;
}

bool FileHasSpace(const String& Name, Int64 Need, const char* SpaceText, const char* FailText) {
  const Int64 free = DiskFreeOf(Name);
  const String folder = ExtractFileDir(Name);
  // A negative free figure means the space is unknown; that passes when the folder exists. When
  // free is 0 and Need is 0, the check also passes.
  if (free >= Need || (free < 0 && DirectoryExists(folder))) return true;
  // Asked of the system by creating (and removing) a temporary where the save would; a folder
  // that refuses it for want of space is short of space after all.
  const String refusal = free < 0 ? String() : String(SafeFileWriter::RefusalFor(Name));
  // A refusal that matches the system's text for a full disk or an exhausted quota is reported as
  // a shortage, not as a failure to create the file.
  const bool noRoom = refusal == SysErrorMessage(ENOSPC) || refusal == SysErrorMessage(EDQUOT);
  MessageBeep(0);
  // Here free < 0 can only mean the folder is missing, because an existing folder already returned
  // true above.
  if (free < 0)
    MessageDlg(SaveFailureText(FailText, Name, "The folder " + folder + " does not exist"), mtError, {mbOK},
               0);
  else if (!refusal.empty() && !noRoom)
    MessageDlg(SaveFailureText(FailText, Name, "No file can be created in " + folder + ": " + refusal),
               mtError, {mbOK}, 0);
  else
    MessageDlg(String(SpaceText) + "\n\r" + folder + "\n\r" + IntToStr(Need) + " bytes needed, " +
                   IntToStr(free) + " bytes free",
               mtError, {mbOK}, 0);
  return false;
}

String SaveOfferingAgain(const String& Text, const std::function<bool(String& Name)>& AskName,
                         const std::function<String(const String& Name)>& Save) {
  String name;
  // name lives outside the loop, so after a failure AskName receives the name that failed.
  while (AskName(name)) {
    const String why = Save(name);
    if (why.empty()) return name;
    MessageBeep(0);
    MessageDlg(SaveFailureText(Text, name, why) +
                   "\n\r\n\rThe result is kept: choose another name, or Cancel to discard it.",
               mtError, {mbOK}, 0);
  }
  // Cancelling the dialog returns an empty name, whether or not a save was tried.
  return String();
}
