/*
 * Measures a run's throughput in thread CPU time, growing its batch until the clock reading is
 * long enough to trust and keeping the highest rate over the rounds.
 */
#include "bench/support/bench_timing.h"

#include <algorithm>
#include <ctime>

namespace bnbench {

double thread_seconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::vector<double> best_rates(const std::vector<std::function<bool()>>& runs, double units, int rounds,
                               double min_batch) {
  // -1 marks a run whose first call has not answered true; the rounds pass over it and the last
  // loop turns it into 0.
  std::vector<double> best(runs.size(), -1);
  std::vector<long> reps(runs.size(), 1);
  for (size_t k = 0; k < runs.size(); k++) {
    if (runs[k]()) best[k] = 0;
  }
  for (int round = 0; round < rounds; round++) {
    for (size_t k = 0; k < runs.size(); k++) {
      if (best[k] < 0) continue;
      // The batch doubles until it lasts min_batch; the clock is read once a batch.
      for (;;) {
        const double t0 = thread_seconds();
        for (long r = 0; r < reps[k]; r++) runs[k]();
        const double t = thread_seconds() - t0;
        if (t >= min_batch || reps[k] >= (1L << 30)) {
          best[k] = std::max(best[k], units * static_cast<double>(reps[k]) / t);
          break;
        }
        // The count carries over to later rounds. A 3 ms run with min_batch 0.02 goes 1, 2, 4, 8
        // and is rated on 24 ms.
        reps[k] *= 2;
      }
    }
  }
  for (double& b : best) b = std::max(b, 0.0);
  return best;
}

}  // namespace bnbench
