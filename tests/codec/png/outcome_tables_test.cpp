// Files made by real encoders and the shared PngSuite and APNG corpora, each decoded and
// compared with its row in an outcome table (made by scripts/fixtures/make_png_fixtures.py from
// an independent decoder with the reader's rules applied): the FNV-1a 64 of the expected
// RGBA8 pixels, or a refusal.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codec/deflate/inflater.h"
#include "codec/image.h"
#include "tests/support/test_support.h"

namespace {

struct Outcome {
  std::string file;
  bool decodes = false;
  uint32_t width = 0, height = 0;
  std::string hash_or_reason;
};

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  const size_t b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::vector<Outcome> read_table(const std::string& path) {
  std::ifstream in(path);
  std::vector<Outcome> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("| ", 0) != 0 || line.find(".png") == std::string::npos) continue;
    std::vector<std::string> cells;
    std::stringstream ss(line.substr(1));
    std::string cell;
    while (std::getline(ss, cell, '|')) cells.push_back(trim(cell));
    if (cells.size() < 4) continue;
    Outcome o;
    o.file = cells[0];
    o.decodes = cells[1] == "decodes";
    if (o.decodes) std::sscanf(cells[2].c_str(), "%ux%u", &o.width, &o.height);
    o.hash_or_reason = cells[3];
    rows.push_back(o);
  }
  return rows;
}


class OutcomeTables : public bntest::HostTest {
 protected:
  // Checks every row of the table against the files in folder; returns the rows checked.
  size_t check(const std::string& table, const std::string& folder) {
    // The fixed Huffman tables, built on first use, stay for the life of the program.
    bn::png::Inflater::fixed_literal_table();
    bn::png::Inflater::fixed_distance_table();
    const std::vector<Outcome> rows = read_table(table);
    EXPECT_FALSE(rows.empty()) << table;
    for (const Outcome& o : rows) {
      SCOPED_TRACE(o.file + " (" + o.hash_or_reason + ")");
      auto bytes = bntest::read_file(folder + "/" + o.file);
      if (!bytes) {
        ADD_FAILURE() << "missing file";
        continue;
      }
      const uint64_t before = host().stats().live_bytes;
      {
        bn::png::Image image;
        const bool ok = bn::png::load_memory(bytes->data(), bytes->size(), image);
        EXPECT_EQ(ok, o.decodes);
        if (ok && o.decodes) {
          EXPECT_EQ(image.width, o.width);
          EXPECT_EQ(image.height, o.height);
          EXPECT_EQ(bntest::fnv1a64_hex(image.pixels.data(), image.pixels.size()), o.hash_or_reason);
        }
      }
      EXPECT_EQ(host().stats().live_bytes, before);
    }
    return rows.size();
  }
};

TEST_F(OutcomeTables, EncoderFixtures) {
  const std::string dir = bntest::data_dir() + "/png/encoders";
  check(dir + "/expected.md", dir);
}

TEST_F(OutcomeTables, PngSuite) {
  BN_SKIP_WITHOUT_CORPORA(corpora);
  // Every file of the suite has its row.
  const std::string folder = corpora + "/pngsuite";
  const size_t rows = check(bntest::data_dir() + "/png/pngsuite-outcomes.md", folder);
  EXPECT_EQ(rows, bntest::list_files(folder, ".png").size());
}

TEST_F(OutcomeTables, ApngCorpus) {
  BN_SKIP_WITHOUT_CORPORA(corpora);
  const std::string folder = corpora + "/apng";
  const size_t rows = check(bntest::data_dir() + "/png/apng-outcomes.md", folder);
  EXPECT_EQ(rows, bntest::list_files(folder, ".png").size());
}

}  // namespace
