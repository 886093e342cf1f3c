// Benchmarks through the editor's real main window, offscreen: the generated wave file they
// open, and a main that sets the window up as the program's main does, then runs them.
#pragma once
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "AnswerAllDialogs.h"
#include "BenchCheck.h"
#include "DSound.h"
#include "Dialogs.h"
#include "Forms.h"
#include "Registry.h"
#include "SysUtils.h"
#include "TestEnv.h"
#include "U_Main.h"
#include "WavBuilder.h"

// Writes a 44.1 kHz 16-bit file of Seconds seconds (stereo unless Channels says otherwise; in
// the extensible format with this speaker mask unless it is 0) to Path: a tone with noise, and
// a click of 8 frames once a second, so that every command finds work like a recording's.
inline void KvWriteBenchWav(const std::string& Path, unsigned Seconds, std::uint16_t Channels = 2,
                            std::uint32_t Mask = 0) {
  kvtest::WavSpec spec = Mask == 0 ? kvtest::WavSpec::Pcm(Channels, 16, 44100)
                                   : kvtest::WavSpec::Extensible(Channels, 16, Mask, 44100);
  const std::size_t frames = 44100u * std::size_t{Seconds};
  spec.data.resize(frames * 2u * Channels);
  std::uint32_t seed = 1;
  for (std::size_t i = 0; i < frames; ++i)
    for (std::size_t c = 0; c < Channels; ++c) {
      seed = seed * 1664525u + 1013904223u;
      int x = static_cast<int>(3000 * std::sin(0.0625 * static_cast<double>(i) + static_cast<double>(c))) +
              static_cast<int>(seed >> 24) - 128;
      if (i % 44100 >= 20000 && i % 44100 < 20008) x = 20000;
      const auto v = static_cast<std::uint16_t>(x);
      spec.data[(i * Channels + c) * 2] = static_cast<std::uint8_t>(v & 0xFF);
      spec.data[(i * Channels + c) * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
    }
  kvtest::WriteFile(Path, kvtest::BuildWav(spec));
}

// The size of the file the benchmarks use, printed so that a run's log names it.
inline std::int64_t KvBenchFileBytes(const std::string& Path) {
  struct stat st {};
  const std::int64_t bytes = ::stat(Path.c_str(), &st) == 0 ? st.st_size : 0;
  std::printf("bench file: %s (%lld bytes)\n", Path.c_str(), static_cast<long long>(bytes));
  return bytes;
}

// The benchmarks' main: boxes answered by Dialogs (and modal forms by ModalHook, when given),
// the window's registry and sound module as the program's main sets them, Prepare run before
// the window exists. Run runs the benchmarks and gives the exit status (by default every
// selected benchmark, status 1 when one failed its output check). With a TAnswerAllDialogs,
// an error box it answered fails the program too, with the box's text.
inline int KvRunMainWindowBench(int& argc, char** argv, TDialogService* Dialogs,
                                std::function<void(TCustomForm*)> ModalHook,
                                const std::function<void()>& Prepare,
                                const std::function<int()>& Run = nullptr) {
  KvSetUpTestEnvironment();
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  return VclMain(argc, argv, [&] {
    SetDialogService(Dialogs);
    if (ModalHook) SetModalHook(ModalHook);
    RegisterDirectSoundModule();
    {
      TRegistry reg;
      reg.SetRootKey(HKEY_CURRENT_USER);
      reg.OpenKey(kPrgmDataKey, true);
      reg.WriteString("InstallDir", KvTestDir() + "/data/Veltrix");
    }
    Prepare();
    Application->CreateForm(MainForm);
    benchmark::Initialize(&argc, argv);
    int status = 0;
    if (Run) {
      status = Run();
    } else {
      benchmark::RunSpecifiedBenchmarks();
      status = KvBenchExitStatus();
    }
    if (const auto* answers = dynamic_cast<const TAnswerAllDialogs*>(Dialogs);
        answers != nullptr && !answers->Fault().empty()) {
      std::fprintf(stderr, "an error box ended a command: %s\n", answers->Fault().c_str());
      status = 1;
    }
    benchmark::Shutdown();
    if (ModalHook) SetModalHook(nullptr);
    SetDialogService(nullptr);
    return status;
  });
}
