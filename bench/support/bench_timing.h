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

// Pairs of runs timed over many rounds. A round visits every pair in turn and times a batch of
// each side, back to back, in an order that alternates from round to round (both sides the
// same number of calls, sized so that one batch of `a` lasts about batch seconds, and each
// called once untimed first, so the caches hold its data as they would in a loop). For each
// pair: the medians over the rounds of each side's seconds a batch and of the ratio b / a
// within the round. The load of a shared machine changes the two sides of a round alike, and
// the rounds of every pair are spread over the whole run, so the ratio's median holds where
// single timings vary by far more.
struct Pair {
  std::function<void()> a, b;
};
struct Interleaved {
  double a_seconds;  // median seconds of one call of a
  double b_seconds;  // and of b
  double ratio;      // median over rounds of time(b) / time(a): above 1, a is faster
};
std::vector<Interleaved> interleaved(const std::vector<Pair>& pairs, int rounds, double batch);

}  // namespace bnbench
