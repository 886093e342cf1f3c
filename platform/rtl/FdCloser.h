// A file descriptor that is closed when it goes out of scope, however the scope ends (an
// exception, memory refused for a name, an early return), so no path loses one.
#pragma once
#include <unistd.h>

class TFdCloser {
 public:
  explicit TFdCloser(int Fd = -1) : FFd(Fd) {}
  ~TFdCloser() {
    if (FFd >= 0) ::close(FFd);
  }
  TFdCloser(const TFdCloser&) = delete;
  TFdCloser& operator=(const TFdCloser&) = delete;
  int Fd() const { return FFd; }
  // Closes the descriptor held and holds Fd instead.
  void Reset(int Fd) {
    if (FFd >= 0) ::close(FFd);
    FFd = Fd;
  }

 private:
  int FFd;
};
