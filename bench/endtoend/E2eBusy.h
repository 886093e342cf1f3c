// The whole-file commands on a busy machine: each command's first run in a fresh process (see
// E2eFirst.h) against its SoX peer, alternately, in rounds, first on the machine as it is and
// then beside as many busy processes as the processors this process may run on, each busy
// process a loop that never sleeps. The medians of the rounds and their ratios (ours / SoX:
// below 1 means ahead) are printed as two tables side by side, with the load the system saw.
// Every result must equal the command's one-core run, made first.
#pragma once
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

struct TE2eBusyRow {
  std::string Name;            // the command's benchmark name (E2E_first_<Name>)
  std::string Label;           // the command as the table names it
  std::string PeerLabel;       // its peer as the table names it
  std::function<bool()> Peer;  // one run of the peer; false when it failed
};

// The rounds of a measuring run (KV_E2E_BUSY_ROUNDS, default 3; 1 in a smoke run) and the
// rows it takes: those KV_E2E_BUSY_ROWS names (comma-separated), else all of Rows.
int E2eBusyRounds();
std::vector<TE2eBusyRow> E2eBusySelected(const std::vector<TE2eBusyRow>& Rows);

// The run, as one benchmark iteration: a fault fails the benchmark and the program.
void E2eBusyBenchmark(benchmark::State& State, const std::vector<TE2eBusyRow>& Rows,
                      const std::string& DataDir);
