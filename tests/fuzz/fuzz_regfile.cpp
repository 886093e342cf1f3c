// The registry file reader on arbitrary bytes: it must never crash, and whatever it
// accepts must be written back as text it reads to the same tree (the writer's output
// is a fixed point).
#include <cstdlib>
#include <string>

#include "FuzzSeeds.h"
#include "RegFile.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::string& s) {
  return std::vector<std::uint8_t>(s.begin(), s.end());
}

// A store holding every value type and the awkward cases the writer must get right.
std::string WrittenStore() {
  kvreg::RegKey root;
  root.SetValue(kvreg::MakeStringValue("", "root default"));
  auto& k = root.Make({"Software", "Veltrix", "Kelvaro2", "1.0.7"});
  k.SetValue(kvreg::MakeStringValue("CD_Dir", "/usr/bin"));
  k.SetValue(kvreg::MakeStringValue("Quote", "a\\b\"c"));
  k.SetValue(kvreg::MakeStringValue("Ctl", "tab\there\r\n"));
  k.SetValue(kvreg::MakeStringValue("Utf8",
                                    "Gr\xC3\xBC\xC3\x9F"
                                    "e \xF0\x9F\x8E\xB5"));
  k.SetValue(kvreg::MakeStringValue("Empty", ""));
  k.SetValue(kvreg::MakeDwordValue("OnTop", 1));
  k.SetValue(kvreg::MakeDwordValue("Neg", 0xFFFFFFFEu));
  std::string rec(100, '\x0f');
  k.SetValue(kvreg::MakeBinaryValue("Eq15Rec", rec.data(), rec.size()));
  k.SetValue(kvreg::MakeBinaryValue("None", nullptr, 0));
  k.SetValue(kvreg::RegValue{"Exp", kvreg::kRegExpandSz, "%HOME%/x"});
  k.SetValue(kvreg::RegValue{"Odd", 0xABCD, "\x01\x02\x03"});
  root.Make({"Software", "Veltrix", "Kelvaro2", "1.0.7", "CDRomData", "CDRom0"})
      .SetValue(kvreg::MakeStringValue("IDStr", "DRIVE ] ["));
  root.Make({"Control Panel", "Desktop"});
  return kvreg::FormatRegFile(root);
}

}  // namespace

std::vector<std::vector<std::uint8_t>> KvFuzzSeeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  seeds.push_back(Bytes(WrittenStore()));
  seeds.push_back(Bytes("REGEDIT4\n"));
  seeds.push_back(
      Bytes("\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n; note\r\n"
            "[HKEY_CURRENT_USER\\A]\r\n\"b\"=hex:01,02,\\\r\n  03,\\\r\n  04\r\n"
            "\"w\"=hex(1):48,00,00,d8,00,00\r\n@=dword:FFFFFFFF\r\n[hkey_current_user\\a\\B]\r\n"));
  seeds.push_back(Bytes("REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"unterminated\n"));
  seeds.push_back(Bytes("REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"\\\"=hex(4):01,02,03,04\n\"x\"=hex:\\\n"));
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // What a keeping read takes from any text is written as a file the strict reader accepts
  // whole; the strict read, where it passes, takes the same.
  kvreg::RegKey tree;
  const bool clean = kvreg::ParseRegFileKeeping(text, tree, nullptr);
  kvreg::RegKey strict;
  if (kvreg::ParseRegFile(text, strict, nullptr) != clean) std::abort();
  const std::string written = kvreg::FormatRegFile(tree);
  if (clean && kvreg::FormatRegFile(strict) != written) std::abort();
  kvreg::RegKey again;
  if (!kvreg::ParseRegFile(written, again, nullptr))
    std::abort();                                            // the writer wrote what the reader refuses
  if (kvreg::FormatRegFile(again) != written) std::abort();  // a value changed on the way
  return 0;
}
