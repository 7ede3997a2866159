// What files that claim more than they hold cost: for each case of tests/codec/hostile (at the
// sizes they were first found with, and the PNG bomb), the largest single request, the peak of live
// bytes and the wall time of load_memory under a budget of half this machine's memory (as
// bnimg's default), and the wall time, exit status and maximum resident size of
// `bnimg info FILE` with its default budget. No peer: the numbers are this library's own.
//
//   bench_hostile                  the table
//   bench_hostile --small          the same on the small forms the tests use
//   bench_hostile --seeds DIR      writes the small forms of up to 32 KiB, and a PNG bomb of
//                                  10^7 zeros, as fuzz seeds,
//                                  DIR/<format>/hostile-<name>.<format>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "codec/deflate/inflater.h"
#include "codec/image.h"
#include "host/sim_host.h"
#include "tests/codec/hostile/hostile_cases.h"

namespace {

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

uint64_t half_of_memory() {
  return static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) / 2;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

std::string mib(uint64_t bytes) {
  char s[32];
  if (bytes < (1u << 20))
    std::snprintf(s, sizeof s, "%.1f KiB", bytes / 1024.0);
  else
    std::snprintf(s, sizeof s, "%.1f MiB", bytes / 1048576.0);
  return s;
}

struct Run {
  bool ok = false;
  uint64_t largest = 0;
  uint64_t peak = 0;
  bool refused = false;
  double ms = 0;
};

Run through_load_memory(const std::vector<uint8_t>& bytes) {
  bnhost::SimHost& host = bnhost::SimHost::instance();
  host.reset();
  const uint64_t before = host.stats().live_bytes;
  host.set_budget(before + half_of_memory());
  Run r;
  const double t0 = now();
  {
    bn::png::Image image;
    r.ok = bn::png::load_memory(bytes.data(), bytes.size(), image);
  }
  r.ms = (now() - t0) * 1e3;
  r.largest = host.stats().largest_request;
  r.peak = host.stats().peak_bytes - before;
  r.refused = host.stats().refused != 0;
  return r;
}

struct ToolRun {
  int status = -1;
  double ms = 0;
  long max_rss_kib = 0;
};

ToolRun through_bnimg(const std::string& bnimg, const std::string& path) {
  ToolRun r;
  std::fflush(stdout);
  const double t0 = now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr) _exit(127);
    execl(bnimg.c_str(), bnimg.c_str(), "info", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  struct rusage use;
  if (pid > 0 && wait4(pid, &status, 0, &use) == pid) {
    r.ms = (now() - t0) * 1e3;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.max_rss_kib = use.ru_maxrss;
  }
  return r;
}

std::string tool_path(const char* argv0) {
  std::string dir = argv0;
  const size_t slash = dir.rfind('/');
  dir = slash == std::string::npos ? "." : dir.substr(0, slash);
  return dir + "/../tools/bnimg";
}

int write_seeds(const std::string& dir) {
  std::vector<hostile::Case> cases = hostile::cases(false);
  const std::vector<uint8_t> bomb = hostile::png_bomb(10000000);
  if (!bomb.empty()) cases.push_back({"png-bomb", "png", bomb, hostile::Outcome::Refused});
  for (const hostile::Case& c : cases) {
    if (c.bytes.size() > (32u << 10)) continue;
    const std::string path = dir + "/" + c.format + "/hostile-" + c.name + "." + c.format;
    if (!write_file(path, c.bytes)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s (%zu bytes)\n", path.c_str(), c.bytes.size());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--seeds") == 0) return write_seeds(argv[2]);
  const bool small = argc == 2 && std::strcmp(argv[1], "--small") == 0;
  bnhost::SimHost::instance().reset();
  bnhost::SimHost::instance().install();
  bn::png::Inflater::fixed_literal_table();
  bn::png::Inflater::fixed_distance_table();

  std::vector<hostile::Case> cases = hostile::cases(!small);
  const std::vector<uint8_t> bomb = hostile::png_bomb(small ? 100000000 : 1000000000);
  if (!bomb.empty()) cases.push_back({"png-bomb", "png", bomb, hostile::Outcome::Refused});

  const std::string bnimg = tool_path(argv[0]);
  const bool have_tool = access(bnimg.c_str(), X_OK) == 0;
  char dir[] = "/tmp/bench_hostile.XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  std::printf("budget: %s (load_memory and bnimg's default)\n", mib(half_of_memory()).c_str());
  if (!have_tool) std::printf("bnimg not built at %s: its columns are skipped\n", bnimg.c_str());
  std::printf("%-40s %9s  %-8s %12s %12s %10s | %-11s %10s %12s\n", "case", "bytes", "result", "largest", "peak",
              "ms", "bnimg info", "ms", "max RSS");
  for (const hostile::Case& c : cases) {
    const Run r = through_load_memory(c.bytes);
    const char* result = r.ok ? "loaded" : (r.refused ? "host-ref" : "refused");
    std::printf("%-40s %9zu  %-8s %12s %12s %10.1f |", c.name.c_str(), c.bytes.size(), result, mib(r.largest).c_str(),
                mib(r.peak).c_str(), r.ms);
    if (have_tool) {
      const std::string path = std::string(dir) + "/" + c.name + "." + c.format;
      write_file(path, c.bytes);
      const ToolRun t = through_bnimg(bnimg, path);
      std::printf(" exit %-6d %10.1f %12s", t.status, t.ms, mib(uint64_t(t.max_rss_kib) * 1024).c_str());
      std::remove(path.c_str());
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  rmdir(dir);
  return 0;
}
