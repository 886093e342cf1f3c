/*
 * Runs whole-file commands in fresh processes and their SoX peers, in rounds, first on the machine
 * as it is and then beside busy processes, and prints the medians and ratios. E2eBusyBenchmark
 * runs every row on one core first, as the reference, and then makes two phases, idle and busy.
 * Each phase runs BusyRound once per round, and each round fills the phase's cells with ours, then
 * the peer, row by row. TBusyProcesses lives only for the busy phase. PrintTables and the counters
 * read the cells after both phases end, and the first fault stops the whole run.
 */
#include "E2eBusy.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "BenchCheck.h"
#include "BenchSmoke.h"
#include "E2eFirst.h"
#include "E2eRun.h"
#include "Thread.h"

namespace {

// Processes that only burn processor time, one per processor, ended with the object.
class TBusyProcesses {
 public:
  // A failed fork (pid -1) is skipped, so Count() can be below the number asked for.
  explicit TBusyProcesses(unsigned Count) {
    const pid_t parent = ::getpid();
    for (unsigned i = 0; i < Count; ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        // Only what is safe after a fork of a process with threads: system calls and a loop.
        // The loop ends with this process, even one that dies before it ends them.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died between the fork and the prctl, the death signal would never come, so
        // the child leaves at once.
        if (::getppid() != parent) ::_exit(0);
        volatile unsigned long n = 0;
        for (;;) n = n + 1;
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~TBusyProcesses() {
    // All are killed before any is waited for, so no wait holds up the next kill; waiting reaps
    // each one.
    for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
    for (const pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
  }
  std::size_t Count() const { return pids_.size(); }

 private:
  std::vector<pid_t> pids_;
};

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double a = 0, b = 0, c = 0;
  in >> a >> b >> c;
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", a, b, c);
  return text;
}

// Takes a copy because it sorts. For example, {3, 1, 2, 4} sorts to 1 2 3 4, m is 2, and the
// result is (2 + 3) / 2 = 2.5; an empty list gives 0.
double Median(std::vector<double> V) {
  if (V.empty()) return 0;
  std::sort(V.begin(), V.end());
  const std::size_t m = V.size() / 2;
  return V.size() % 2 ? V[m] : (V[m - 1] + V[m]) / 2;
}

// The medians of one setting (idle or busy) for a row.
struct TBusyCell {
  std::vector<double> Ours, Peer;
  // Peak is the largest across the rounds, not a median.
  std::int64_t Peak = 0;
  bool PeerFailed = false;
};

struct TBusyPhase {
  std::string Name;  // "idle", "busy"
  std::string LoadBefore, LoadAfter;
  std::size_t BusyProcesses = 0;
  std::vector<TBusyCell> Cells;
};

// One round over every row: ours, then the peer. A fault is the run's fault ("" when none).
std::string BusyRound(const std::vector<TE2eBusyRow>& Rows, const std::string& DataDir, TBusyPhase& Phase) {
  // Phase.Cells must already hold one cell per row, because it is indexed by i.
  for (std::size_t i = 0; i < Rows.size(); ++i) {
    TE2eFirstRun run;
    std::string fault = E2eFirstSpawn(Rows[i].Name, DataDir, false, {}, run);
    // Each result must match the tag under which the one-core reference run checked it.
    if (fault.empty()) fault = E2eSameAsBefore(Rows[i].Name, run.Result, "one-core");
    if (!fault.empty()) return Rows[i].Name + " (" + Phase.Name + "): " + fault;
    TBusyCell& cell = Phase.Cells[i];
    cell.Ours.push_back(run.Seconds);
    cell.Peak = std::max(cell.Peak, run.Peak);
    const auto t0 = std::chrono::steady_clock::now();
    // The peer's time is recorded even when it fails; PeerFailed makes Ratio report the failure
    // instead of the number.
    if (!Rows[i].Peer()) cell.PeerFailed = true;
    cell.Peer.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return "";
}

std::string Seconds(double S) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", S);
  return text;
}

// A value below 1 means ours was faster. One failed peer run marks the whole cell, and a zero peer
// median (no runs) gives "-".
std::string Ratio(const TBusyCell& C) {
  if (C.PeerFailed) return "peer failed";
  const double peer = Median(C.Peer);
  if (peer <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", Median(C.Ours) / peer);
  return text;
}

void PrintTables(const std::vector<TE2eBusyRow>& Rows, const std::vector<double>& OneCore,
                 const std::vector<TBusyPhase>& Phases, int Rounds) {
  std::ostringstream out;
  out << "\n=== whole-file commands, first run of a process beside SoX: medians of " << Rounds
      << (Rounds == 1 ? " round" : " rounds") << ", ours and SoX alternately ===\n";
  for (const TBusyPhase& p : Phases)
    out << p.Name << ": "
        << (p.BusyProcesses ? std::to_string(p.BusyProcesses) + " busy processes beside, " : "")
        << "load average " << p.LoadBefore << " before, " << p.LoadAfter << " after\n";
  // The header assumes exactly two phases, idle then busy, each adding an ours, SoX and ratio
  // column.
  out << "\n| command | peer | ours, one core | ours idle | SoX idle | ratio idle | ours busy | SoX busy | "
         "ratio busy"
         " | peak MiB |\n|---|---|---|---|---|---|---|---|---|---|\n";
  for (std::size_t i = 0; i < Rows.size(); ++i) {
    out << "| " << Rows[i].Label << " | " << Rows[i].PeerLabel << " | " << Seconds(OneCore[i]);
    std::int64_t peak = 0;
    for (const TBusyPhase& p : Phases) {
      const TBusyCell& c = p.Cells[i];
      out << " | " << Seconds(Median(c.Ours)) << " | " << Seconds(Median(c.Peer)) << " | " << Ratio(c);
      peak = std::max(peak, c.Peak);
    }
    char mib[32];
    // The row's peak is the largest across both phases, shown as whole MiB.
    std::snprintf(mib, sizeof mib, "%.0f", static_cast<double>(peak) / (1024.0 * 1024.0));
    out << " | " << mib << " |\n";
  }
  std::fputs(out.str().c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int E2eBusyRounds() {
  const char* v = std::getenv("KV_E2E_BUSY_ROUNDS");
  // A value that is not a positive integer (such as "abc", which atoi reads as 0) falls back to
  // the default.
  if (v != nullptr && std::atoi(v) > 0) return std::atoi(v);
  return KvBenchSmoke() ? 1 : 3;
}

std::vector<TE2eBusyRow> E2eBusySelected(const std::vector<TE2eBusyRow>& Rows) {
  const char* v = std::getenv("KV_E2E_BUSY_ROWS");
  if (v == nullptr || *v == '\0') return Rows;
  std::vector<TE2eBusyRow> chosen;
  std::stringstream names(v);
  // Rows follow the order of the listed names; an unknown name adds nothing and a repeated name
  // adds its row again, so the result can be empty.
  for (std::string name; std::getline(names, name, ',');)
    for (const TE2eBusyRow& r : Rows)
      if (r.Name == name) chosen.push_back(r);
  return chosen;
}

void E2eBusyBenchmark(benchmark::State& State, const std::vector<TE2eBusyRow>& Rows,
                      const std::string& DataDir) {
  const int rounds = E2eBusyRounds();
  for (auto _ : State) {
    // The reference: every command on one core, on the machine as it is.
    std::vector<double> oneCore;
    for (const TE2eBusyRow& r : Rows) {
      TE2eFirstRun run;
      // KV_BENCH_THREADS=1 is passed only to this reference run; the rounds run with the default
      // environment.
      std::string fault = E2eFirstSpawn(r.Name, DataDir, false, {"KV_BENCH_THREADS=1"}, run);
      if (fault.empty()) fault = E2eSameAsBefore(r.Name, run.Result, "one-core");
      if (!fault.empty()) {
        KvBenchFail(State, "busy " + r.Name + " (one core)", fault);
        return;
      }
      oneCore.push_back(run.Seconds);
    }
    std::vector<TBusyPhase> phases(2);
    phases[0].Name = "idle";
    phases[1].Name = "busy";
    for (TBusyPhase& p : phases) {
      p.Cells.resize(Rows.size());
      // The busy processes are made only in the busy phase and are killed when this loop pass
      // ends, so they never overlap the idle rounds or the tables.
      std::unique_ptr<TBusyProcesses> busy;
      if (p.Name == "busy") {
        busy = std::make_unique<TBusyProcesses>(UsableProcessors());
        p.BusyProcesses = busy->Count();
      }
      p.LoadBefore = LoadAverage();
      for (int k = 0; k < rounds; ++k)
        if (const std::string fault = BusyRound(Rows, DataDir, p); !fault.empty()) {
          KvBenchFail(State, "busy", fault);
          return;
        }
      p.LoadAfter = LoadAverage();
    }
    PrintTables(Rows, oneCore, phases, rounds);
    for (std::size_t i = 0; i < Rows.size(); ++i)
      for (const TBusyPhase& p : phases) {
        const double peer = Median(p.Cells[i].Peer);
        // Counters are named after the row and the phase, for example "<Name>_busy"; a row whose
        // peer median is zero gets none.
        if (peer > 0) State.counters[Rows[i].Name + "_" + p.Name] = Median(p.Cells[i].Ours) / peer;
      }
  }
}
