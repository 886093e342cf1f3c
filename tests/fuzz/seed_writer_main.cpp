// Writes a fuzz target's generated seeds into a corpus folder for libFuzzer.
#include "FuzzSeeds.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  int i = 0;
  for (const auto& seed : KvFuzzSeeds()) {
    std::ofstream out(std::string(argv[1]) + "/seed" + std::to_string(i++), std::ios::binary);
    out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
  }
  return 0;
}
