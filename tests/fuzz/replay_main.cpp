// Replays a fuzz target's seeds (and any files named on the command line) in the
// sanitized test build, so every corpus entry runs on every test run.
#include "FuzzSeeds.h"

#include <cstdio>
#include <fstream>
#include <iterator>

int main(int argc, char** argv) {
  std::size_t n = 0;
  for (const auto& seed : KvFuzzSeeds()) {
    LLVMFuzzerTestOneInput(seed.data(), seed.size());
    ++n;
  }
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    ++n;
  }
  std::printf("replayed %zu inputs\n", n);
  return 0;
}
