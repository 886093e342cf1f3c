// kv_regset KEY NAME VALUE: stores the string VALUE as NAME under the current user's KEY
// (created when missing), e.g. kv_regset '\Software\Veltrix\Kelvaro2\1.0.7\Prgm_Data' InstallDir /x
#include <cstdio>

#include "Registry.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: kv_regset KEY NAME VALUE\n");
    return 2;
  }
  try {
    // A value that already holds VALUE stays as it is: the file is not written (and synced)
    // again at every start of the install scripts.
    TRegistry current;
    current.SetRootKey(HKEY_CURRENT_USER);
    if (current.OpenKeyReadOnly(argv[1]) && current.ValueExists(argv[2]) &&
        current.GetDataType(argv[2]) == rdString && current.ReadString(argv[2]) == argv[3]) {
      return 0;
    }
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (!reg.OpenKey(argv[1], true)) {
      std::fprintf(stderr, "kv_regset: cannot open or create %s\n", argv[1]);
      return 1;
    }
    reg.WriteString(argv[2], argv[3]);
    reg.CloseKey();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kv_regset: %s\n", e.what());
    return 1;
  }
  if (!RegistryFlush()) {
    std::fprintf(stderr, "kv_regset: cannot write %s\n", RegistryFilePath().c_str());
    return 1;
  }
  return 0;
}
