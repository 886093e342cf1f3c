// The first run of a process: a command run once in a fresh process of this program, as the
// user meets it after starting the editor (every page fresh, nothing kept from an earlier
// run), timed as E2eRun times it and checked as it checks it, with the process's peak resident
// memory (VmHWM) and what it holds once the editor has been idle after the command.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "E2eRun.h"

// In such a process: the command it runs (KV_E2E_FIRST) and the folder of the input files the
// benchmark's process made (KV_E2E_DIR); "" in the benchmark's process.
std::string E2eFirstCommandName();
std::string E2eFirstDataDir();

// Runs Command in this fresh process and, when KV_E2E_FIRST_IDLE is set, leaves the editor idle
// past the kept memory's delay; writes what it measured for the benchmark's process. Returns
// the exit status (1 on a fault).
int E2eFirstRunChild(const TE2eCommand& Command);

// What one first run measured: the command's seconds, the process's peak and (when asked)
// idle resident bytes, and its result's checksum.
struct TE2eFirstRun {
  double Seconds = 0;
  std::int64_t Peak = 0, Idle = 0;
  std::uint64_t Result = 0;
};

// Runs the command Name once in a fresh process of this program on the files of DataDir, with
// Env ("NAME=value") added to its environment: its fault, "" when none. The result is not
// compared with any other run's.
std::string E2eFirstSpawn(const std::string& Name, const std::string& DataDir, bool Idle,
                          const std::vector<std::string>& Env, TE2eFirstRun& Run);

// Each iteration runs the command Name in a fresh process of this program on the files of
// DataDir; its time is the command's own (manual time). Counters: peak_MiB (the highest VmHWM
// of the processes), file_MiB (FileBytes, the input's size) and, with Idle, idle_MiB (the
// highest resident figure once idle). The result must equal the earlier runs' of Name.
void E2eFirstBenchmark(benchmark::State& State, const std::string& Name, const std::string& DataDir,
                       std::int64_t FileBytes, bool Idle);
