// The surround synthesis's files: one temporary per channel ("~FL_" ... "~SR_" with a
// unique part and the source's name, in the temporary folder) and a scratch file without a
// name for what the channels are made from, so a channel lives on disk (in the system's cache)
// rather than in the editor's memory. Each file is read and written at offsets from any
// thread, pieces apart; a failure throws the stream's error with the file and the reason. What
// this object made is deleted when it goes, on every path.
#pragma once
#include <array>

#include "SynthGeometry.h"
#include "SysTypes.h"

// Up to N bytes of the file Fd at Offset (fewer at its end); EReadError with Name and the
// reason on failure.
std::size_t SynthReadUpTo(int Fd, void* P, std::size_t N, UInt64 Offset, const String& Name);

class TSynthTemps {
 public:
  TSynthTemps() = default;
  ~TSynthTemps();
  TSynthTemps(const TSynthTemps&) = delete;
  TSynthTemps& operator=(const TSynthTemps&) = delete;

  // Where the temporaries go and the source's file name they carry.
  void SetPlace(const String& Folder, const String& SourceName);
  // C's temporary's name, the file made (empty) on first use.
  const String& Name(TSpkr C);
  const std::array<String, kSpkrCount>& Names() const { return FName; }
  // C's temporary afresh, open for reading and writing until End (which throws when the
  // system reports a failure on closing).
  void Begin(TSpkr C);
  void WriteAt(TSpkr C, const void* P, UInt64 Offset, std::size_t N);
  void ReadAt(TSpkr C, void* P, UInt64 Offset, std::size_t N);
  void End(TSpkr C);
  // The scratch file: made by OpenScratch, gone when closed.
  void OpenScratch();
  void ScratchWriteAt(const void* P, UInt64 Offset, std::size_t N);
  void ScratchReadAt(void* P, UInt64 Offset, std::size_t N);
  void CloseScratch();

  void CloseAll();   // every open file closed, none deleted
  void DeleteAll();  // every file closed and the temporaries deleted

 private:
  String FFolder, FSource;
  std::array<String, kSpkrCount> FName;
  std::array<int, kSpkrCount> FFd = {-1, -1, -1, -1, -1, -1, -1, -1};
  int FScratch = -1;
};
