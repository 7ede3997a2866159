// Checks decoded files against a manifest made by scripts/fixtures/make_bmp_tga_fixtures.py:
// "set/file decode WIDTH HEIGHT FNV1A64 note" or "set/file reject - - - reason". The expected
// pixels come from an independent decoder with this library's rules applied (see the
// *-outcomes.md table beside the manifest).
#pragma once
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codec/image.h"
#include "tests/support/test_support.h"

namespace bntest {

struct ExpectedFile {
  std::string name;
  std::string outcome;
  std::string width, height, hash;
  std::string note;
};

inline std::vector<ExpectedFile> read_expected(const std::string& path) {
  std::vector<ExpectedFile> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    ExpectedFile e;
    s >> e.name >> e.outcome >> e.width >> e.height >> e.hash;
    std::getline(s, e.note);
    out.push_back(e);
  }
  return out;
}


// Decodes every file of the manifest whose set is found (set "tools" in data_dir()/<area>,
// the others under the shared corpora) and checks its outcome, its size and the hash of its
// pixels; every load, failed or not, must give all its memory back once the Image is gone.
// Returns the number of files checked.
inline int check_expected_files(const std::string& area, const std::string& manifest) {
  const auto corpora = corpora_dir();
  int checked = 0;
  for (const auto& e : read_expected(data_dir() + "/" + area + "/" + manifest)) {
    SCOPED_TRACE(e.name + " (" + e.note + ")");
    std::string path;
    if (e.name.rfind("tools/", 0) == 0) {
      path = data_dir() + "/" + area + "/" + e.name;
    } else if (corpora) {
      path = *corpora + "/" + e.name;
    } else {
      continue;
    }
    const auto bytes = read_file(path);
    EXPECT_TRUE(bytes.has_value()) << path;
    if (!bytes) continue;
    auto& host = bnhost::SimHost::instance();
    const uint64_t before = host.stats().live_bytes;
    {
      bn::png::Image image;
      const bool ok = bn::png::load_memory(bytes->data(), bytes->size(), image);
      if (e.outcome == "reject") {
        EXPECT_FALSE(ok);
        EXPECT_EQ(image.width, 0u);
        EXPECT_EQ(image.pixels.data(), nullptr);
      } else {
        EXPECT_TRUE(ok);
        EXPECT_EQ(std::to_string(image.width), e.width);
        EXPECT_EQ(std::to_string(image.height), e.height);
        EXPECT_EQ(bntest::fnv1a64_hex(image.pixels.data(), image.pixels.size()), e.hash);
      }
    }
    EXPECT_EQ(host.stats().live_bytes, before);
    checked++;
  }
  return checked;
}

}  // namespace bntest
