// Shared helpers for the test programs.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/cpu/cpu.h"
#include "codec/refusal.h"
#include "host/sim_host.h"

namespace bntest {

// The source tree, its test data folder, and the shared corpora beside the checkout (which a
// user's clone does not have: tests that need them skip).
std::string source_dir();
std::string data_dir();
std::optional<std::string> corpora_dir();

std::optional<std::vector<uint8_t>> read_file(const std::string& path);
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<std::string> list_files(const std::string& dir, const std::string& suffix = "");

// FNV-1a (64-bit) of a byte run as 16 hex digits: how the fixture scripts record expected pixels.
std::string fnv1a64_hex(const uint8_t* p, size_t n);

// The processor features the variant tests may run: what the probe found, less what the
// variant matrix of ./test took away (BN_TEST_CPU_FEATURES, read by this support library at
// start-up: "sse2" for none, or a comma-separated list of ssse3, sse4.1, pclmul, avx2,
// vpclmul; the library itself then selects among those only).
uint32_t runnable_features();
std::string feature_names(uint32_t features);

// Calls body(variant) for each form of a table that this processor can run, and records the
// ones it cannot as a test property, so a run shows what was not covered here.
template <typename Fn, size_t N, typename Body>
void for_each_variant(const bn::png::Variant<Fn> (&table)[N], Body&& body) {
  for (const bn::png::Variant<Fn>& v : table) {
    if ((v.needs & ~runnable_features()) != 0) {
      ::testing::Test::RecordProperty(std::string("skipped_") + v.name, "needs " + feature_names(v.needs));
      continue;
    }
    SCOPED_TRACE(std::string("form ") + v.name);
    body(v);
  }
}

// The text of bn_last_refusal() as hosts show it ("png: IDAT: CRC mismatch at byte 8231"), or
// "<none>" when nothing is recorded.
std::string last_refusal_text();

// Loads file, which the reader of format must refuse leaving the Image empty, and gives the
// refusal it recorded (nullptr, with a test failure, when it recorded none).
const bn::png::Refusal* refusal_of(const std::vector<uint8_t>& file, const char* format);
// The same, and the refusal must name reason at the byte offset.
void expect_refusal(const std::vector<uint8_t>& file, const char* format, const char* reason, uint64_t offset);

// A test fixture that gives every test a fresh, installed simulated host.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host().reset();
    host().install();
  }
  void TearDown() override {
    host().reset();
    host().uninstall();
  }
  static bnhost::SimHost& host() { return bnhost::SimHost::instance(); }
};

}  // namespace bntest

#define BN_SKIP_WITHOUT_CORPORA(var)                                         \
  auto var##_opt = bntest::corpora_dir();                                    \
  if (!var##_opt) GTEST_SKIP() << "../shared/corpora is not here; skipped";  \
  const std::string var = *var##_opt
