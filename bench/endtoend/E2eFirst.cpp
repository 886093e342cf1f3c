/*
 * Times one command in a fresh copy of this program. The benchmark process reruns its own
 * executable with KV_E2E_FIRST, KV_E2E_DIR and KV_E2E_FIRST_OUT in its environment. The child sees
 * them, runs the command through E2eFirstRunChild and writes "key value" lines to the report file.
 * E2eFirstSpawn then reads that file back into a TE2eFirstRun and deletes it. E2eFirstBenchmark
 * repeats this once per iteration and reports the child's own seconds as manual time.
 */
#include "E2eFirst.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

#include "BenchCheck.h"
#include "BenchMemory.h"
#include "BenchPeer.h"
#include "BenchSmoke.h"
#include "StreamBlocks.h"
#include "TestDriver.h"

namespace {

std::string E2eEnv(const char* Name) {
  const char* v = std::getenv(Name);
  return v != nullptr ? v : "";
}

std::string E2eOwnProgram() {
  char path[4096];
  // readlink adds no terminator, so the string is built from the returned length; a failure gives
  // "".
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : "";
}

// The editor left alone, its loop served, past the delay after which kept memory goes back.
void E2eStayIdle() {
  // A smoke run shortens the kept-memory delay to 100 ms. The wait is always that delay plus one
  // second, with the loop pumped every 20 ms.
  if (KvBenchSmoke()) SetKeptStreamIdleDelay(100);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(KeptStreamIdleDelay() + 1000);
  while (std::chrono::steady_clock::now() < until) {
    KvPump();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

constexpr double kMiB = 1024.0 * 1024.0;

}  // namespace

std::string E2eFirstCommandName() { return E2eEnv("KV_E2E_FIRST"); }
std::string E2eFirstDataDir() { return E2eEnv("KV_E2E_DIR"); }

int E2eFirstRunChild(const TE2eCommand& Command) {
  double seconds = 0;
  std::uint64_t result = 0;
  const std::string fault = E2eRunTimed(Command, seconds, result);
  // The peak is read before the idle wait, so it covers only the command.
  const std::int64_t peak = KvBenchPeakBytes();
  std::int64_t idle = 0;
  if (fault.empty() && !E2eEnv("KV_E2E_FIRST_IDLE").empty()) {
    E2eStayIdle();
    idle = KvBenchResidentBytes();
  }
  // One line each: a box's lines are joined.
  std::string line;
  // Joins a fault's lines so it fits on one report line: "a\nb" becomes "a; b", and "a\r\nb" also
  // gives a single "; ".
  for (const char ch : fault)
    if (ch != '\n' && ch != '\r')
      line += ch;
    else if (!line.empty() && line.back() != ' ')
      line += "; ";
  std::ofstream out(E2eEnv("KV_E2E_FIRST_OUT"));
  out << "seconds " << seconds << "\npeak " << peak << "\nidle " << idle << "\nresult " << result << "\nfault "
      << line << "\n";
  // The status is 0 only when the command had no fault and the report was written without a stream
  // error.
  return fault.empty() && out ? 0 : 1;
}

std::string E2eFirstSpawn(const std::string& Name, const std::string& DataDir, bool Idle,
                          const std::vector<std::string>& Env, TE2eFirstRun& Run) {
  static const std::string program = E2eOwnProgram();
  const std::string report = DataDir + "/first-" + Name + ".txt";
  // Removes any stale report first, so a child that writes nothing cannot be read as a success.
  std::remove(report.c_str());
  std::vector<std::string> env = {"KV_E2E_FIRST=" + Name, "KV_E2E_DIR=" + DataDir,
                                  "KV_E2E_FIRST_OUT=" + report};
  if (Idle) env.push_back("KV_E2E_FIRST_IDLE=1");
  env.insert(env.end(), Env.begin(), Env.end());
  const int status = KvSpawnPeer({program}, false, env);
  std::map<std::string, std::string> got;
  {
    std::ifstream in(report);
    // Each value keeps the rest of its line after the key, minus the one separating space, so a
    // fault with spaces survives whole.
    for (std::string key, value; in >> key && std::getline(in, value);) got[key] = value.empty() ? "" : value.substr(1);
  }
  std::remove(report.c_str());
  // No "result" line means the child never wrote its report, and only the exit status is left to
  // report.
  if (got.count("result") == 0) return "the process ended with status " + std::to_string(status);
  Run.Seconds = std::strtod(got["seconds"].c_str(), nullptr);
  Run.Peak = std::atoll(got["peak"].c_str());
  Run.Idle = std::atoll(got["idle"].c_str());
  Run.Result = std::strtoull(got["result"].c_str(), nullptr, 10);
  return got["fault"];
}

void E2eFirstBenchmark(benchmark::State& State, const std::string& Name, const std::string& DataDir,
                       std::int64_t FileBytes, bool Idle) {
  std::int64_t peak = 0, idle = 0;
  for (auto _ : State) {
    TE2eFirstRun run;
    std::string fault = E2eFirstSpawn(Name, DataDir, Idle, {}, run);
    if (fault.empty()) fault = E2eSameAsBefore(Name, run.Result, "earlier");
    if (!fault.empty()) {
      KvBenchFail(State, "first " + Name, fault);
      // The run stops at the first fault; the counters still show the largest figures seen before
      // it.
      break;
    }
    State.SetIterationTime(run.Seconds);
    peak = std::max(peak, run.Peak);
    idle = std::max(idle, run.Idle);
  }
  State.counters["peak_MiB"] = static_cast<double>(peak) / kMiB;
  State.counters["file_MiB"] = static_cast<double>(FileBytes) / kMiB;
  if (Idle) State.counters["idle_MiB"] = static_cast<double>(idle) / kMiB;
}
