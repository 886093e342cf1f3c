/*
 * Chooses and holds the process's audio backend. CreateAudioDevice maps a spec string to PortAudio
 * or to a null device with a speed. CurrentAudioDevice creates the shared backend lazily under
 * gCurrentLock, and SelectAudioDevice swaps it. Callers get shared_ptr copies, so a replaced
 * backend lives while any holder keeps it.
 */
#include "AudioDevice.h"

#include <cstdlib>
#include <mutex>

#include "NullDevice.h"

namespace kvaudio {

std::shared_ptr<AudioDevice> CreatePortAudioDevice();  // PortAudioDevice.cpp

namespace {

std::mutex gCurrentLock;
std::shared_ptr<AudioDevice>& Current() {
  // The holder is allocated once and not destroyed at exit, so a late call still finds it.
  static std::shared_ptr<AudioDevice>* current = new std::shared_ptr<AudioDevice>;
  return *current;
}

}  // namespace

std::shared_ptr<AudioDevice> CreateAudioDevice(const std::string& specIn) {
  std::string spec = specIn;
  if (spec.empty()) {
    const char* env = std::getenv("WAVEAUDIO_DEVICE");
    spec = env && *env ? env : "portaudio";
  }
  if (spec == "portaudio") return CreatePortAudioDevice();
  if (spec == "null:manual") return std::make_shared<NullDevice>(0.0);
  double speed = 1.0;
  if (spec.rfind("null:", 0) == 0) {
    // "null:4" gives 4.0. "null:", "null:abc" and negative factors give 1.0, as do "null" and
    // unknown names.
    speed = std::atof(spec.c_str() + 5);
    if (!(speed > 0)) speed = 1.0;
  }
  return std::make_shared<NullDevice>(speed);
}

std::shared_ptr<AudioDevice> CurrentAudioDevice() {
  std::lock_guard<std::mutex> guard(gCurrentLock);
  if (!Current()) Current() = CreateAudioDevice("");
  return Current();
}

void SelectAudioDevice(const std::string& spec) {
  // The backend is built before the lock is taken. old is declared before the guard, so the
  // previous backend is released after the lock is dropped.
  std::shared_ptr<AudioDevice> fresh = CreateAudioDevice(spec);
  std::shared_ptr<AudioDevice> old;
  std::lock_guard<std::mutex> guard(gCurrentLock);
  old = std::move(Current());
  Current() = std::move(fresh);
}

}  // namespace kvaudio

bool AudioAdvanceManualClock(int ms) {
  // The local copy keeps the backend alive through the call even if it is replaced meanwhile.
  std::shared_ptr<kvaudio::AudioDevice> device = kvaudio::CurrentAudioDevice();
  return device->AdvanceClock(ms);
}
