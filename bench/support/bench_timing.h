// Timing for the benchmarks: thread CPU time (steadier than wall time on a shared machine;
// it counts the kernel's work on the thread's page faults too), and rounds in which every
// contender runs in turn, so that a change in the machine's load touches them alike.
#pragma once
#include <functional>
#include <vector>

namespace bnbench {

double thread_seconds();

// Best rate (units per second) of each run over the given rounds; in each round every run takes
// a batch of repetitions lasting at least min_batch seconds. A run that answers false on its
// first call is skipped and gets rate 0.
std::vector<double> best_rates(const std::vector<std::function<bool()>>& runs, double units, int rounds,
                               double min_batch = 0.02);

}  // namespace bnbench
