// Files that claim more than they hold: small files whose headers, layer lists, tile tables or
// frame controls would make a reader allocate gigabytes or decode for minutes, and beside them
// legitimate files of the same shapes, which must still load. Built in memory; the tests load
// them, bench_hostile times them, and their small forms seed the fuzz corpora.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace hostile {

enum class Outcome {
  Loads,
  Refused,              // before any large request
  CanvasRefusedByHost,  // a legitimate canvas larger than the budget: refused by the host
};

struct Case {
  std::string name;    // also the seed's file name, without the extension
  std::string format;  // "png" or "xcf": the extension, and the fuzz corpus it seeds
  std::vector<uint8_t> bytes;
  Outcome outcome;  // under a host budget of kCaseBudget
};

// The host budget the outcomes hold for.
const uint64_t kCaseBudget = 1ull << 30;

// full: the files at the sizes they were first found with (up to about 1 MiB); otherwise the
// same shapes made small, for tests and seeds.
std::vector<Case> cases(bool full);

// A still PNG of 30000 x 30000 RGBA whose one zlib stream inflates to `zeros` zero bytes, far
// fewer than the image needs: 10^9 of them take about 970 KB. Empty without zlib.
std::vector<uint8_t> png_bomb(uint64_t zeros);

}  // namespace hostile
