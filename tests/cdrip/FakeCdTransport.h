// A drive in memory for the engine's tests: it records every command and answers reads
// from a byte image, with the start error and failures a test scripts. Only the drive (the
// outside input) is fake; the engine's code runs as in the program.
#pragma once
#include <deque>
#include <functional>
#include <vector>

#include "CdDrive.h"

class FakeCdTransport : public TCdTransport {
 public:
  struct Sent {
    std::vector<Byte> Cdb;
    Byte Dir;
    DWORD Len;
  };
  std::vector<Sent> Log;
  std::vector<Byte> Disc;      // sector 0 at byte 0
  std::deque<int> Jitter;      // byte offsets of the next reads (0 when empty)
  std::deque<bool> ReadFails;  // true: the next read fails (then reads succeed)
  std::function<std::vector<Byte>(const std::vector<Byte>& Cdb)> Answer;  // other commands
  Byte NextStatus = 1;                                                    // status of non-read commands
  TCdUnitState* Unit = nullptr;  // receives the target status and sense key
  Byte TargStat = 0, SenseKey = 0;

  Byte Adpt = 0, Trgt = 0, Lun = 0;  // the address of the command being answered
  DWORD Adapters = 0;

  Byte ExecuteSrb(Byte Dir, const Byte* Cdb, int CdbLen, Byte* Buf, DWORD BufLen, Byte A, Byte T,
                  Byte L) override {
    Adpt = A, Trgt = T, Lun = L;
    Log.push_back({std::vector<Byte>(Cdb, Cdb + CdbLen), Dir, BufLen});
    if (Unit) Unit->LastTargStat = TargStat, Unit->LastSenseKey = SenseKey;
    if (Cdb[0] == 0xBE) {
      bool fail = false;
      if (!ReadFails.empty()) fail = ReadFails.front(), ReadFails.pop_front();
      const int j = Jitter.empty() ? 0 : Jitter.front();
      if (!Jitter.empty()) Jitter.pop_front();
      if (fail) return 4;
      const long long lba = (Cdb[2] << 24) | (Cdb[3] << 16) | (Cdb[4] << 8) | Cdb[5];
      const long long from = lba * kCdSector + j;
      for (DWORD i = 0; i < BufLen; ++i) {
        const long long at = from + i;
        Buf[i] = at >= 0 && at < static_cast<long long>(Disc.size()) ? Disc[static_cast<std::size_t>(at)] : 0;
      }
      return 1;
    }
    if (Answer) {  // an empty answer: the command failed
      const std::vector<Byte> a = Answer(std::vector<Byte>(Cdb, Cdb + CdbLen));
      if (a.empty()) return 4;
      for (DWORD i = 0; Buf && i < BufLen && i < a.size(); ++i) Buf[i] = a[i];
    }
    return NextStatus;
  }
  DWORD SupportInfo() override { return 0x100 | Adapters; }
  int Reads() const {
    int n = 0;
    for (const auto& s : Log) n += s.Cdb[0] == 0xBE;
    return n;
  }
};

// Messages as a list; questions answered from a script.
class RecordedCdMessages : public TCdMessages {
 public:
  std::vector<String> Shown;
  std::deque<bool> Answers;
  void Error(const String& T) override { Shown.push_back("E:" + T); }
  void Information(const String& T) override { Shown.push_back("I:" + T); }
  bool AskWarning(const String& T) override {
    Shown.push_back("Q:" + T);
    bool a = !Answers.empty() && Answers.front();
    if (!Answers.empty()) Answers.pop_front();
    return a;
  }
  void Beep() override { Shown.push_back("beep"); }
};

// A clock that moves only when slept on or asked (each Ticks() call moves it by Step).
class ManualCdClock : public TCdClock {
 public:
  DWORD Now = 0;
  DWORD Step = 0;
  DWORD Slept = 0;
  DWORD Ticks() override { return Now += Step; }
  void Sleep(DWORD Ms) override { Now += Ms, Slept += Ms; }
};
