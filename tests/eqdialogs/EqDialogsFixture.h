// The equalizer dialogs on the main window: the effects fixture, the stored warning word,
// and the bank's own run of a whole file as the reference an Apply must match.
#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "EffectsFixture.h"
#include "EqPresetRecord.h"
#include "EqStreamRun.h"
#include "KernelRun.h"
#include "Registry.h"

class EqDialogsTest : public EffectsTest {
 protected:
  // The stored word under the 15-band key; -1 when it is missing.
  static int StoredWarnPrty() {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (!reg.OpenKey(kEq15Presets.Key, false) || !reg.ValueExists(kEq15WarnPrtyName)) return -1;
    Word w = 0;
    reg.ReadBinaryData(kEq15WarnPrtyName, &w, 2);
    return w;
  }
  // A value's bytes under Key ("" for none), and the value names of Key.
  static std::optional<std::vector<Byte>> StoredValue(const String& Key, const String& Name) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (!reg.OpenKey(Key, false) || !reg.ValueExists(Name)) return std::nullopt;
    std::vector<Byte> v(static_cast<std::size_t>(reg.GetDataSize(Name)));
    reg.ReadBinaryData(Name, v.data(), static_cast<Integer>(v.size()));
    return v;
  }
  static void StoreValue(const String& Key, const String& Name, const std::vector<Byte>& V) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(Key, true));
    reg.WriteBinaryData(Name, V.data(), static_cast<Integer>(V.size()));
  }
  static std::vector<String> ValueNames(const String& Key) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    std::vector<String> names;
    if (reg.OpenKey(Key, false)) reg.GetValueNames(names);
    return names;
  }
  static String Dflt15() { return String(kEq15Presets.Key) + "\\" + kEqDfltPrstKey; }
  static void StoreWarnPrty(Word W) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(kEq15Presets.Key, true));
    reg.WriteBinaryData(kEq15WarnPrtyName, &W, 2);
    ASSERT_TRUE(reg.OpenKey(String(kEq15Presets.Key) + "\\" + kEqDfltPrstKey, true));
    const std::vector<Byte> rec = EqPresetDefaults(kEq15Presets);
    reg.WriteBinaryData(kEqDefaultsName, rec.data(), static_cast<Integer>(rec.size()));
  }
};

inline kvtest::WavSpec EqBusy16(std::uint16_t Chans, std::size_t Frames) {
  kvtest::WavSpec s = kvtest::WavSpec::Pcm(Chans, 16);
  s.SetSamples(BusyInput(Frames, Chans, 16, 5));
  return s;
}

enum class TEqBank { Eq3, Eq7, Eq15 };

// A bank over every frame of Data from a cleared state, all channels equalized; Gains holds
// the bank's band gains (5, 7 or 15).
inline std::vector<std::uint8_t> EqBankRun(TEqBank Bank, const std::vector<std::uint8_t>& Data, int Chans,
                                           int Bits, Integer Sr, const std::vector<Single>& Gains,
                                           const Single* ChanGain) {
  TEqRunFields f;
  f.thFirst = true;
  f.thBlockAlign = static_cast<Word>(Chans * Bits / 8);
  const Integer frames = static_cast<Integer>(Data.size() / f.thBlockAlign);
  f.thFullEQFrames = frames >> 4;
  f.thPartEQFrames = frames & 15;
  f.thBits = static_cast<Word>(Bits);
  f.thSr = Sr;
  for (std::size_t b = 0; b < Gains.size(); ++b) f.thGains[b] = Gains[b];
  for (int c = 0; c < Chans; ++c) {
    f.thDoCh[c] = true;
    f.thMainGain[c] = ChanGain[c];
  }
  TMemoryStream in, out;
  in.WriteBuffer(Data.data(), static_cast<Integer>(Data.size()));
  in.SetPosition(0);
  TEqRunHooks hooks;
  hooks.EscPressed = [] { return false; };
  bool done = false;
  if (Bank == TEqBank::Eq15) {
    auto state = std::make_unique<TEq15State>();
    done = EQ15RunStreams(f, in, out, hooks, *state);
  } else if (Bank == TEqBank::Eq7) {
    auto state = std::make_unique<TEq7State>();
    done = EQ7RunStreams(f, in, out, hooks, *state);
  } else {
    auto state = std::make_unique<TEq3State>();
    done = EQ3RunStreams(f, in, out, hooks, *state);
  }
  EXPECT_TRUE(done);
  const auto* p = static_cast<const std::uint8_t*>(out.Memory());
  return {p, p + out.Size()};
}
