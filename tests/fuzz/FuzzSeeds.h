// What every fuzz target provides besides LLVMFuzzerTestOneInput: its seed inputs,
// built by code (fixture builders and regression rows), never committed as binaries.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

std::vector<std::vector<std::uint8_t>> KvFuzzSeeds();
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// A broken invariant stops the fuzzer (and fails the replay) at once.
inline void KvFuzzCheck(bool ok) {
  if (!ok) std::abort();
}

// Bytes of a regression row written as hex.
inline std::vector<std::uint8_t> KvFuzzHex(const std::string& hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// The bytes as a file of their own (a memfd, named /proc/self/fd/N to whoever opens it by
// name); the caller closes it.
inline int KvFuzzMemfd(const std::uint8_t* data, std::size_t size) {
  const int fd = memfd_create("fuzz-input", MFD_CLOEXEC);
  KvFuzzCheck(fd >= 0);
  for (std::size_t done = 0; done < size;) {
    const ssize_t w = write(fd, data + done, size - done);
    KvFuzzCheck(w > 0);
    done += static_cast<std::size_t>(w);
  }
  return fd;
}
