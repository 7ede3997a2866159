// Shared helpers for the test programs.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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
