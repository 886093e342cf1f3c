#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

#include "Classes.h"
#include "SysUtils.h"
#include "TestEnv.h"

namespace {

std::vector<Byte> StreamPattern(std::size_t n) {
  std::vector<Byte> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<Byte>(i * 7 + (i >> 8));
  return v;
}

// Puts a descriptor of Name opened with Flags under the stream, so that its reads (a
// write-only descriptor) or its writes (a read-only one) fail as a failing disk's would.
void ReopenUnderStream(TFileStream& F, const String& Name, int Flags) {
  const int fd = ::open(Name.c_str(), Flags | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::dup2(fd, F.Handle()), F.Handle());
  ::close(fd);
}

std::vector<Byte> StreamFileBytes(const String& name) {
  std::ifstream f(name, std::ios::binary);
  return std::vector<Byte>(std::istreambuf_iterator<char>(f), {});
}

// The same behaviours hold for both kinds of stream; each row builds a stream holding 0..9.
struct StreamKind {
  const char* Name;
  std::function<std::unique_ptr<TStream>(const String& dir)> Make;
};

void PrintTo(const StreamKind& k, std::ostream* os) { *os << k.Name; }

class StreamBehaviour : public ::testing::TestWithParam<StreamKind> {
 protected:
  void SetUp() override {
    Dir = KvMakeTempSubdir("streams");
    S = GetParam().Make(Dir);
    const Byte ten[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    S->WriteBuffer(ten, 10);
  }
  String Dir;
  std::unique_ptr<TStream> S;
};

TEST_P(StreamBehaviour, ShortReadsAndPositions) {
  EXPECT_EQ(S->Position(), 10);
  EXPECT_EQ(S->Size(), 10);
  EXPECT_EQ(S->Seek(3, soFromBeginning), 3);
  Byte buf[16] = {};
  EXPECT_EQ(S->Read(buf, 4), 4);
  EXPECT_EQ(buf[0], 3);
  EXPECT_EQ(S->Position(), 7);
  EXPECT_EQ(S->Read(buf, 16), 3);  // short at the end
  EXPECT_EQ(buf[2], 9);
  EXPECT_EQ(S->Position(), 10);
  EXPECT_EQ(S->Read(buf, 1), 0);
  EXPECT_EQ(S->Seek(-2, soFromEnd), 8);
  EXPECT_EQ(S->Seek(1, soFromCurrent), 9);
  EXPECT_EQ(S->Seek(0, soEnd), 10);
  S->SetPosition(20);  // past the end: reads nothing
  EXPECT_EQ(S->Read(buf, 1), 0);
}

TEST_P(StreamBehaviour, ReadBufferThrowsOnShortCount) {
  S->SetPosition(8);
  Byte buf[4];
  try {
    S->ReadBuffer(buf, 4);
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Stream read error");
  }
  S->SetPosition(8);
  S->ReadBuffer(buf, 2);
  EXPECT_EQ(buf[1], 9);
  S->ReadBuffer(buf, 0);  // nothing asked, nothing wrong
}

TEST_P(StreamBehaviour, OverwriteAndExtend) {
  S->SetPosition(8);
  const Byte w[4] = {80, 90, 100, 110};
  S->WriteBuffer(w, 4);
  EXPECT_EQ(S->Position(), 12);
  EXPECT_EQ(S->Size(), 12);
  S->SetPosition(0);
  Byte all[12];
  S->ReadBuffer(all, 12);
  EXPECT_EQ(all[7], 7);
  EXPECT_EQ(all[8], 80);
  EXPECT_EQ(all[11], 110);
}

TEST_P(StreamBehaviour, SetSizeTruncatesAndGrows) {
  S->SetSize(4);
  EXPECT_EQ(S->Size(), 4);
  EXPECT_EQ(S->Position(), 4);  // pulled back to the new end
  S->SetPosition(1);
  S->SetSize(8);
  EXPECT_EQ(S->Size(), 8);
  // A memory stream keeps its position; a file stream is left at the new end.
  EXPECT_EQ(S->Position(), dynamic_cast<TFileStream*>(S.get()) ? 8 : 1);
  S->SetPosition(0);
  Byte buf[8];
  S->ReadBuffer(buf, 8);
  EXPECT_EQ(buf[3], 3);
  EXPECT_EQ(buf[4], 0);  // grown bytes are zero
  EXPECT_EQ(buf[7], 0);
}

TEST_P(StreamBehaviour, CopyFromZeroCopiesTheWholeSource) {
  TMemoryStream dst;
  S->SetPosition(6);
  EXPECT_EQ(dst.CopyFrom(S.get(), 0), 10);
  EXPECT_EQ(dst.Size(), 10);
  EXPECT_EQ(S->Position(), 10);
  EXPECT_EQ(static_cast<Byte*>(dst.Memory())[0], 0);

  S->SetPosition(2);
  TMemoryStream part;
  EXPECT_EQ(part.CopyFrom(*S, 5), 5);  // from the source's position
  EXPECT_EQ(S->Position(), 7);
  EXPECT_EQ(static_cast<Byte*>(part.Memory())[0], 2);
  EXPECT_THROW(part.CopyFrom(S.get(), 4), EReadError);  // only 3 left
}

INSTANTIATE_TEST_SUITE_P(
    Streams, StreamBehaviour,
    ::testing::Values(StreamKind{"Memory", [](const String&) { return std::make_unique<TMemoryStream>(); }},
                      StreamKind{"File",
                                 [](const String& dir) {
                                   return std::make_unique<TFileStream>(dir + "/s.bin", fmCreate);
                                 }}),
    [](const auto& info) { return String(info.param.Name); });

TEST(MemoryStream, GrowsGeometricallyAndKeepsContents) {
  TMemoryStream m;
  const auto data = StreamPattern(100000);
  Int64 reallocations = 0;
  Int64 lastCap = 0;
  for (std::size_t i = 0; i < data.size(); i += 100) {
    m.WriteBuffer(&data[i], 100);
    if (m.Capacity() != lastCap) {
      ++reallocations;
      lastCap = m.Capacity();
    }
  }
  EXPECT_LT(reallocations, 20);  // appending 1,000 times must not reallocate each time
  ASSERT_EQ(m.Size(), 100000);
  EXPECT_EQ(std::memcmp(m.Memory(), data.data(), data.size()), 0);
  m.SetSize(10);  // a large cut gives the memory back and keeps the bytes
  EXPECT_LT(m.Capacity(), 10000);
  EXPECT_EQ(std::memcmp(m.Memory(), data.data(), 10), 0);
  m.Clear();
  EXPECT_EQ(m.Size(), 0);
  EXPECT_EQ(m.Position(), 0);
  EXPECT_EQ(m.Memory(), nullptr);
}

TEST(MemoryStream, WritingPastTheEndFillsTheGapWithZeros) {
  TMemoryStream m;
  m.SetSize(4);
  std::memset(m.Memory(), 0xAA, 4);
  m.SetSize(2);
  m.SetPosition(6);
  const Byte b = 1;
  m.WriteBuffer(&b, 1);
  ASSERT_EQ(m.Size(), 7);
  const auto* p = static_cast<const Byte*>(m.Memory());
  EXPECT_EQ(p[1], 0xAA);
  for (int i = 2; i < 6; ++i) EXPECT_EQ(p[i], 0) << i;
  EXPECT_EQ(p[6], 1);
}

// Growth left for the caller to fill: old bytes kept, exact capacity (no spare that would
// raise a whole file's peak), failure leaves the stream as it was, shrinking as SetSize.
TEST(MemoryStream, GrowsWithoutFillingForACallerThatFillsAtOnce) {
  TMemoryStream m;
  const auto data = StreamPattern(300);
  m.WriteBuffer(data.data(), 300);
  m.SetSizeUninitialized(100000);
  EXPECT_EQ(m.Size(), 100000);
  EXPECT_EQ(m.Capacity(), 100000);
  EXPECT_EQ(m.Position(), 300);
  EXPECT_EQ(std::memcmp(m.Memory(), data.data(), 300), 0);
  EXPECT_THROW(m.SetSizeUninitialized(Int64{1} << 62), EOutOfMemory);
  EXPECT_EQ(m.Size(), 100000);
  m.SetSizeUninitialized(10);
  EXPECT_EQ(m.Size(), 10);
  EXPECT_EQ(m.Position(), 10);
  EXPECT_EQ(std::memcmp(m.Memory(), data.data(), 10), 0);
}

TEST(MemoryStream, AppendsFromItsOwnMemory) {
  TMemoryStream m;
  const auto data = StreamPattern(5000);
  m.WriteBuffer(data.data(), 5000);
  m.SetCapacity(5000);  // the next write must move the block
  m.WriteBuffer(m.Memory(), 5000);
  ASSERT_EQ(m.Size(), 10000);
  EXPECT_EQ(std::memcmp(static_cast<Byte*>(m.Memory()) + 5000, data.data(), 5000), 0);
}

// Whole-file streams live in blocks of their own that a freed stream leaves to the next: the
// bytes survive growth from a small block, further growth and a cut back to a small one, and
// a block left by another stream never shows its old bytes where zeros are due.
TEST(MemoryStream, LargeStreamsKeepTheirBytesAndReuseFreedBlocksClean) {
  constexpr Int64 kLarge = Int64{40} << 20;
  const auto data = StreamPattern(1 << 20);
  {
    TMemoryStream first;
    first.WriteBuffer(data.data(), static_cast<Int64>(data.size()));
    first.SetSize(kLarge);
    std::memset(static_cast<Byte*>(first.Memory()) + data.size(), 0xEE, kLarge - data.size());
    first.SetSizeUninitialized(3 * kLarge);
    EXPECT_EQ(std::memcmp(first.Memory(), data.data(), data.size()), 0);
    EXPECT_EQ(static_cast<const Byte*>(first.Memory())[kLarge - 1], 0xEE);
    first.SetSize(1000);
    EXPECT_EQ(std::memcmp(first.Memory(), data.data(), 1000), 0);
    first.SetSizeUninitialized(kLarge);
    std::memset(first.Memory(), 0xEE, kLarge);
  }  // its block is kept for the next large stream
  TMemoryStream grown, written;
  grown.SetSize(kLarge);
  const auto* g = static_cast<const Byte*>(grown.Memory());
  EXPECT_TRUE(std::all_of(g, g + kLarge, [](Byte b) { return b == 0; }));
  written.SetPosition(kLarge - 1);
  const Byte one = 1;
  written.WriteBuffer(&one, 1);
  const auto* w = static_cast<const Byte*>(written.Memory());
  EXPECT_TRUE(std::all_of(w, w + kLarge - 1, [](Byte b) { return b == 0; }));
  TMemoryStream swapped;
  swapped.Swap(grown);
  EXPECT_EQ(swapped.Memory(), g);
  EXPECT_EQ(grown.Memory(), nullptr);
}

TEST(MemoryStream, HugeSizeThrowsOutOfMemory) {
  TMemoryStream m;
  EXPECT_THROW(m.SetSize(Int64{1} << 62), EOutOfMemory);
  EXPECT_EQ(m.Size(), 0);
}

TEST(MemoryStream, SizesBeyondFourGigabytesAreHeldIn64Bits) {
  TMemoryStream m;
  m.SetPosition((Int64{1} << 32) + 5);  // no memory needed just to move
  EXPECT_EQ(m.Position(), (Int64{1} << 32) + 5);
  EXPECT_EQ(m.Seek(-1, soCurrent), (Int64{1} << 32) + 4);
}

TEST(MemoryStream, FileRoundTripAndSwap) {
  const String dir = KvMakeTempSubdir("memfile");
  const auto data = StreamPattern(300000);
  TMemoryStream m;
  m.WriteBuffer(data.data(), static_cast<Int64>(data.size()));
  m.SaveToFile(dir + "/w.wav");
  EXPECT_EQ(StreamFileBytes(dir + "/w.wav"), data);

  TMemoryStream back;
  back.SetPosition(5);
  back.LoadFromFile(dir + "/w.wav");
  EXPECT_EQ(back.Position(), 0);
  ASSERT_EQ(back.Size(), static_cast<Int64>(data.size()));
  EXPECT_EQ(std::memcmp(back.Memory(), data.data(), data.size()), 0);

  TMemoryStream other;
  other.Swap(back);
  EXPECT_EQ(back.Size(), 0);
  EXPECT_EQ(other.Size(), static_cast<Int64>(data.size()));

  TMemoryStream copy;
  other.SetPosition(100);
  other.SaveToStream(copy);  // all bytes, whatever the position
  EXPECT_EQ(copy.Size(), other.Size());
  TMemoryStream loaded;
  copy.SetPosition(77);
  loaded.LoadFromStream(copy);  // from the start of the source
  EXPECT_EQ(loaded.Size(), copy.Size());
}

TEST(FileStream, OpenErrorsNameTheFileAndTheReason) {
  const String dir = KvMakeTempSubdir("ferr");
  const String missing = dir + "/missing.wav";
  try {
    TFileStream f(missing, fmOpenRead);
    FAIL() << "opened a missing file";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file \"" + missing + "\". " + SysErrorMessage(ENOENT));
  }
  const String inMissingFolder = dir + "/nofolder/x.wav";
  try {
    TFileStream f(inMissingFolder, fmCreate);
    FAIL() << "created in a missing folder";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file \"" + inMissingFolder + "\". " + SysErrorMessage(ENOENT));
  }
  EXPECT_THROW(TFileStream(dir, fmOpenRead), EFOpenError);  // a folder is not a file
  // Nor a FIFO: refused at once, never waited on for a writer.
  const String fifo = dir + "/pipe.wav";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  try {
    TFileStream f(fifo, fmOpenRead);
    FAIL() << "opened a FIFO";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file \"" + fifo + "\". Not a regular file");
  }
  TMemoryStream m;
  EXPECT_THROW(m.LoadFromFile(missing), EFOpenError);
  EXPECT_THROW(m.SaveToFile(inMissingFolder), EFCreateError);
  EXPECT_FALSE(FileExists(missing));
}

// A read the system fails is never taken for the end of the file: small reads (through the
// read-ahead) and large ones (straight to the caller) throw with the file and the reason, and
// so does a read that first writes collected bytes the system refuses.
TEST(FileStream, AFailedReadThrowsWithTheFileAndTheReason) {
  const String dir = KvMakeTempSubdir("fread");
  const String name = dir + "/f.bin";
  const auto data = StreamPattern(300000);
  {
    TFileStream f(name, fmCreate);
    f.WriteBuffer(data.data(), static_cast<Int64>(data.size()));
  }
  for (const Int64 count : {Int64{16}, Int64{200000}}) {
    TFileStream f(name, fmOpenRead);
    // The descriptor now answers every read with an error, as a failing disk would.
    ASSERT_NO_FATAL_FAILURE(ReopenUnderStream(f, name, O_WRONLY));
    std::vector<Byte> got(static_cast<std::size_t>(count));
    try {
      f.Read(got.data(), count);
      FAIL() << "a failed read of " << count << " bytes returned a count";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), "Stream read error\n\r" + name + "\n\r" + SysErrorMessage(EBADF));
    }
  }
  // Writes still collected when a read comes are written first; refused, they stop the read
  // with the file and the reason.
  {
    TFileStream f(name, fmOpenReadWrite);
    const Byte b[4] = {1, 2, 3, 4};
    f.WriteBuffer(b, sizeof b);
    ASSERT_NO_FATAL_FAILURE(ReopenUnderStream(f, name, O_RDONLY));
    Byte got[4];
    try {
      f.Read(got, sizeof got);
      FAIL() << "a read after refused writes returned a count";
    } catch (const EWriteError& e) {
      EXPECT_EQ(e.Message(), "Stream write error\n\r" + name + "\n\r" + SysErrorMessage(EBADF));
    }
  }
  // At the real end a read still comes back short, without an error.
  TFileStream f(name, fmOpenRead);
  f.Seek(-10, soEnd);
  Byte tail[64];
  EXPECT_EQ(f.Read(tail, sizeof tail), 10);
  EXPECT_EQ(f.Read(tail, sizeof tail), 0);
}

// A write the system refuses says which file and why, whether it went straight to the disk,
// was collected and flushed, or was a resize.
TEST(FileStream, AFailedWriteThrowsWithTheFileAndTheReason) {
  const String dir = KvMakeTempSubdir("fwrite");
  const String name = dir + "/f.bin", source = dir + "/source.bin";
  const String refused = "Stream write error\n\r" + name + "\n\r" + SysErrorMessage(EBADF);
  const auto data = StreamPattern(200000);
  {
    TFileStream src(source, fmCreate);
    src.WriteBuffer(data.data(), static_cast<Int64>(data.size()));
  }
  const std::function<void(TFileStream&)> steps[] = {
      [&](TFileStream& f) { f.WriteBuffer(data.data(), static_cast<Int64>(data.size())); },
      [&](TFileStream& f) {
        f.WriteBuffer(data.data(), 16);
        f.Flush();
      },
      [&](TFileStream& f) {
        TFileStream src(source, fmOpenRead);
        f.CopyFrom(src, 0);
      },
  };
  for (const auto& step : steps) {
    TFileStream f(name, fmCreate);
    // The descriptor now refuses every write, as a full or failing disk would.
    ASSERT_NO_FATAL_FAILURE(ReopenUnderStream(f, name, O_RDONLY));
    try {
      step(f);
      FAIL() << "a refused write went through";
    } catch (const EWriteError& e) {
      EXPECT_EQ(e.Message(), refused);
    }
  }
  TFileStream f(name, fmOpenReadWrite);
  ASSERT_NO_FATAL_FAILURE(ReopenUnderStream(f, name, O_RDONLY));
  try {
    f.SetSize(10);
    FAIL() << "a refused resize went through";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message().rfind("Stream write error\n\r" + name + "\n\r", 0), 0u) << e.Message();
  }
}

// A refill that fails leaves no read-ahead behind: once the disk reads again, the same offset
// gives its own bytes, not those the buffer held for an earlier one.
TEST(FileStream, AReadAfterAFailedRefillGivesTheBytesOfItsOwnOffset) {
  const String dir = KvMakeTempSubdir("fretry");
  const String name = dir + "/f.bin";
  const auto data = StreamPattern(300000);
  {
    TFileStream f(name, fmCreate);
    f.WriteBuffer(data.data(), static_cast<Int64>(data.size()));
  }
  TFileStream f(name, fmOpenRead);
  Byte got[16];
  ASSERT_EQ(f.Read(got, sizeof got), 16);  // the read-ahead now holds the file's start
  const int saved = ::dup(f.Handle());
  ASSERT_GE(saved, 0);
  ASSERT_NO_FATAL_FAILURE(ReopenUnderStream(f, name, O_WRONLY));
  f.SetPosition(100000);
  EXPECT_THROW(f.Read(got, sizeof got), EReadError);
  ASSERT_EQ(::dup2(saved, f.Handle()), f.Handle());  // the disk reads again
  ::close(saved);
  f.SetPosition(100000);
  ASSERT_EQ(f.Read(got, sizeof got), 16);
  EXPECT_EQ(0, std::memcmp(got, data.data() + 100000, sizeof got));
}

TEST(FileStream, ModesAndRoundTrip) {
  const String dir = KvMakeTempSubdir("fmodes");
  const String name = dir + "/f.bin";
  const auto data = StreamPattern(200000);
  {
    TFileStream f(name, fmCreate | fmShareExclusive);
    // Mixed small and large writes cross the buffer both ways.
    f.WriteBuffer(data.data(), 10);
    f.WriteBuffer(data.data() + 10, 150000);
    f.WriteBuffer(data.data() + 150010, static_cast<Int64>(data.size()) - 150010);
    EXPECT_EQ(f.Size(), static_cast<Int64>(data.size()));
  }
  EXPECT_EQ(StreamFileBytes(name), data);
  {
    TFileStream f(name, fmOpenRead | fmShareDenyWrite);
    const Byte b = 0;
    EXPECT_EQ(f.Write(&b, 1), 0);  // read-only: nothing written
    EXPECT_THROW(f.WriteBuffer(&b, 1), EWriteError);
    std::vector<Byte> got(data.size());
    Int64 pos = 0;
    for (Int64 step : {1, 7, 70000, 3, 100000}) {  // small reads come from the read-ahead
      f.ReadBuffer(got.data() + pos, step);
      pos += step;
    }
    f.ReadBuffer(got.data() + pos, static_cast<Int64>(data.size()) - pos);
    EXPECT_EQ(got, data);
  }
  {
    TFileStream f(name, fmOpenReadWrite);
    f.SetPosition(100);
    Byte b[2] = {0xEE, 0xEF};
    f.WriteBuffer(b, 2);
    f.SetPosition(99);  // reading right after writing sees the new bytes
    Byte r[4];
    f.ReadBuffer(r, 4);
    EXPECT_EQ(r[1], 0xEE);
    EXPECT_EQ(r[2], 0xEF);
    EXPECT_EQ(r[3], data[102]);
    f.SetSize(1000);
    EXPECT_EQ(f.Size(), 1000);
    f.FlushToDisk();
  }
  const auto after = StreamFileBytes(name);
  ASSERT_EQ(after.size(), 1000u);
  EXPECT_EQ(after[100], 0xEE);
  {
    TFileStream f(name, fmOpenWrite);
    f.Seek(0, soFromEnd);
    const Byte z = 1;
    f.WriteBuffer(&z, 1);
    Byte r;
    f.SetPosition(0);
    EXPECT_EQ(f.Read(&r, 1), 0);  // write-only: nothing read
  }
  EXPECT_EQ(FileSizeOf(name), 1001);
  {
    TFileStream f(name, fmCreate);  // create truncates an existing file
    EXPECT_EQ(f.Size(), 0);
  }
  EXPECT_EQ(FileSizeOf(name), 0);
}

}  // namespace
