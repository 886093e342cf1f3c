// A whole file read into a new memory stream on a thread of its own (a large one in stretches
// on a few), begun before the window work that comes ahead of its loading (Undo stops playback
// and shows its progress window first), so that the two overlap. The loader takes the stream
// when the file is still the one read, and reads the file itself otherwise.
#pragma once
#include <cstdint>
#include <memory>
#include <thread>

#include "Streams.h"
#include "SysTypes.h"

// What identifies the file a name leads to (through links), "" when there is none. Device and
// inode alone do not do: a file put in place of a deleted one often gets its inode; a write
// changes the change time.
String FileIdentity(const String& Name);

class TReadAhead {
 public:
  // Begins reading Name whole, unless the memory rule would not allow it twice over beside
  // what is held now, so that reading ahead never takes the room the work after it needs.
  explicit TReadAhead(const String& Name);
  ~TReadAhead() { Wait(); }
  void Wait();  // until the read has ended
  TReadAhead(const TReadAhead&) = delete;
  TReadAhead& operator=(const TReadAhead&) = delete;

  // Waits for the read; the file's first Need bytes when Name is the file read and it has not
  // changed since, else nullptr (nothing read, a failure, another or a changed file).
  std::unique_ptr<TMemoryStream> Take(const String& Name, std::uint64_t Need);

 private:
  void Read();

  String FName;
  String FIdentity;  // the file's before it was read; "" when nothing was read
  std::unique_ptr<TMemoryStream> FStream;
  std::thread FReader;
};
