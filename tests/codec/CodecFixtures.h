// MP3 fixtures made for the codec tests: through our encoder (the round trips) or through the
// `lame` command line (another encoder), from WAV files built in code.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace codectest {

// A folder of this test process for fixture files.
const std::string& FixtureDir();

// Writes a 16-bit PCM WAV of sine tones (freqHz x (channel + 1)) and returns its path.
std::string WriteSineWav(const std::string& name, int channels, int rate, std::size_t frames, double freqHz,
                         double amplitude);
// Our encoder's MP3 of that WAV (cached by name).
std::string OurMp3(const std::string& name, int channels, int rate, std::size_t frames, double freqHz,
                   double amplitude, const std::string& settings = "");
// The lame command line's MP3 of that WAV with extra arguments.
std::string LameMp3(const std::string& name, int channels, int rate, std::size_t frames, double freqHz,
                    const std::vector<std::string>& args);

// Runs work in a child process and returns the text it gives back, or nothing when the child is
// not done within the deadline (it is then killed) or dies: a hang fails the test, not the run.
std::optional<std::string> InChildWithin(std::chrono::milliseconds deadline,
                                         const std::function<std::string()>& work);

}  // namespace codectest
