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

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t h = v.size() / 2;
  return v.size() % 2 != 0 ? v[h] : (v[h - 1] + v[h]) / 2;
}

double time_batch(const std::function<void()>& run, long reps) {
  const double t0 = thread_seconds();
  for (long r = 0; r < reps; r++) run();
  return thread_seconds() - t0;
}

}  // namespace

std::vector<Interleaved> interleaved(const std::vector<Pair>& pairs, int rounds, double batch) {
  std::vector<long> reps(pairs.size(), 1);
  for (size_t k = 0; k < pairs.size(); k++) {
    pairs[k].a();
    pairs[k].b();
    while (time_batch(pairs[k].a, reps[k]) < batch && reps[k] < (1L << 30)) reps[k] *= 2;
  }
  std::vector<std::vector<double>> ta(pairs.size()), tb(pairs.size()), ratios(pairs.size());
  for (int round = 0; round < rounds; round++) {
    for (size_t k = 0; k < pairs.size(); k++) {
      const Pair& p = pairs[k];
      p.a();
      p.b();
      double x, y;
      if (round % 2 == 0) {
        x = time_batch(p.a, reps[k]);
        y = time_batch(p.b, reps[k]);
      } else {
        y = time_batch(p.b, reps[k]);
        x = time_batch(p.a, reps[k]);
      }
      ta[k].push_back(x / static_cast<double>(reps[k]));
      tb[k].push_back(y / static_cast<double>(reps[k]));
      ratios[k].push_back(y / x);
    }
  }
  std::vector<Interleaved> out;
  for (size_t k = 0; k < pairs.size(); k++) out.push_back(Interleaved{median(ta[k]), median(tb[k]), median(ratios[k])});
  return out;
}

}  // namespace bnbench
