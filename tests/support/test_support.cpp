#include "tests/support/test_support.h"

#include "codec/image.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace bntest {

namespace {

struct FeatureName {
  const char* name;
  uint32_t bit;
};
const FeatureName kFeatureNames[] = {
    {"ssse3", bn::png::kCpuSsse3}, {"sse4.1", bn::png::kCpuSse41}, {"pclmul", bn::png::kCpuPclmul},
    {"avx2", bn::png::kCpuAvx2},   {"vpclmul", bn::png::kCpuVpclmul},
    {"fma", bn::png::kCpuFma},     {"avx512", bn::png::kCpuAvx512}, {"bmi2", bn::png::kCpuBmi2},
};

// The variant matrix: BN_TEST_CPU_FEATURES restricts the library to some features for the whole
// run of a test program (set before any test, so every selection is made under it).
uint32_t matrix_mask() {
  const char* requested = std::getenv("BN_TEST_CPU_FEATURES");
  if (requested == nullptr || *requested == 0) return bn::png::kCpuAllFeatures;
  uint32_t mask = 0;
  std::string list(requested);
  size_t pos = 0;
  while (pos <= list.size()) {
    size_t comma = list.find(',', pos);
    if (comma == std::string::npos) comma = list.size();
    const std::string item = list.substr(pos, comma - pos);
    bool known = item == "sse2";
    for (const FeatureName& f : kFeatureNames) {
      if (item == f.name) {
        mask |= f.bit;
        known = true;
      }
    }
    if (!known) {
      std::fprintf(stderr, "BN_TEST_CPU_FEATURES: unknown feature '%s'\n", item.c_str());
      std::exit(2);
    }
    pos = comma + 1;
  }
  return mask;
}

const uint32_t gMatrixMask = [] {
  const uint32_t mask = matrix_mask();
  if (mask != bn::png::kCpuAllFeatures) bn::png::cpu_restrict_features_for_tests(mask);
  return mask;
}();

}  // namespace

uint32_t runnable_features() { return bn::png::cpu_detected_features() & gMatrixMask; }

std::string feature_names(uint32_t features) {
  std::string out;
  for (const FeatureName& f : kFeatureNames) {
    if ((features & f.bit) == 0) continue;
    if (!out.empty()) out += ",";
    out += f.name;
  }
  return out.empty() ? "sse2" : out;
}

std::string source_dir() { return BN_SOURCE_DIR; }
std::string data_dir() { return source_dir() + "/tests/data"; }

std::optional<std::string> corpora_dir() {
  std::filesystem::path p = std::filesystem::path(source_dir()) / ".." / "shared" / "corpora";
  if (std::filesystem::is_directory(p)) return std::filesystem::canonical(p).string();
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::vector<std::string> list_files(const std::string& dir, const std::string& suffix) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    if (!e.is_regular_file()) continue;
    std::string p = e.path().string();
    if (suffix.empty() || (p.size() >= suffix.size() && p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0)) {
      out.push_back(p);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string fnv1a64_hex(const uint8_t* p, size_t n) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (size_t i = 0; i < n; i++) {
    h ^= p[i];
    h *= 0x100000001B3ull;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

std::string last_refusal_text() {
  const bn::png::Refusal* r = bn_last_refusal();
  if (r == nullptr) return "<none>";
  char text[256];
  bn::png::format_refusal(*r, nullptr, text, sizeof text);
  return text;
}

const bn::png::Refusal* refusal_of(const std::vector<uint8_t>& file, const char* format) {
  bn::png::Image image;
  EXPECT_FALSE(bn::png::load_memory(file.data(), file.size(), image));
  EXPECT_EQ(image.width, 0u);
  EXPECT_EQ(image.pixels.data(), nullptr);
  const bn::png::Refusal* r = bn_last_refusal();
  EXPECT_NE(r, nullptr) << "no reason recorded";
  if (r != nullptr) EXPECT_STREQ(r->format, format);
  return r;
}

void expect_refusal(const std::vector<uint8_t>& file, const char* format, const char* reason, uint64_t offset) {
  const bn::png::Refusal* r = refusal_of(file, format);
  if (r == nullptr) return;
  EXPECT_STREQ(r->reason, reason);
  EXPECT_EQ(r->offset, offset);
}

}  // namespace bntest
