// The CPU-feature probe's reading of CPUID words, and the choice of form it leads to.
#include <string>

#include "codec/cpu/cpu.h"
#include "codec/deflate/checksum.h"
#include "tests/support/test_support.h"

namespace {

using namespace bn::png;

const uint32_t kSsse3Bit = 1u << 9, kSse41Bit = 1u << 19, kPclmulBit = 1u << 1, kOsxsave = 1u << 27,
               kAvxBit = 1u << 28, kFmaBit = 1u << 12;
const uint32_t kAvx2Bit = 1u << 5, kVpclmulBit = 1u << 10, kAvx512Bits = (1u << 16) | (1u << 30),
               kBmi1Bit = 1u << 3, kBmi2Bit = 1u << 8;
const uint64_t kXmmYmm = 6, kXmmYmmZmm = 0xE6;

TEST(CpuFeatures, ReadFromCpuidWords) {
  const uint32_t all1 = kSsse3Bit | kSse41Bit | kPclmulBit | kOsxsave | kAvxBit | kFmaBit;
  struct Case {
    const char* name;
    CpuidWords words;
    uint32_t expected;
  };
  const Case cases[] = {
      {"no leaf 1", {0, all1, kAvx2Bit, kVpclmulBit, kXmmYmm}, 0},
      {"baseline x86-64 (qemu64)", {0xD, 0, 0, 0, 0}, 0},
      {"SSSE3 and SSE4.1", {0xD, kSsse3Bit | kSse41Bit, 0, 0, 0}, kCpuSsse3 | kCpuSse41},
      {"everything", {0xD, all1, kAvx2Bit | kAvx512Bits | kBmi1Bit | kBmi2Bit, kVpclmulBit, kXmmYmmZmm}, kCpuAllFeatures},
      {"AVX-512 without its state in XCR0",
       {0xD, all1, kAvx2Bit | kAvx512Bits | kBmi1Bit | kBmi2Bit, kVpclmulBit, kXmmYmm}, kCpuAllFeatures & ~kCpuAvx512},
      {"AVX-512 F without BW", {0xD, all1, kAvx2Bit | (1u << 16) | kBmi1Bit | kBmi2Bit, kVpclmulBit, kXmmYmmZmm},
       kCpuAllFeatures & ~kCpuAvx512},
      {"BMI1 and BMI2 need no AVX state", {0xD, kSsse3Bit, kBmi1Bit | kBmi2Bit, 0, 0}, kCpuSsse3 | kCpuBmi2},
      {"BMI2 without BMI1", {0xD, kSsse3Bit, kBmi2Bit, 0, 0}, kCpuSsse3},
      {"BMI1 without BMI2", {0xD, kSsse3Bit, kBmi1Bit, 0, 0}, kCpuSsse3},
      {"BMI bits past the last leaf", {6, kSsse3Bit, kBmi1Bit | kBmi2Bit, 0, 0}, kCpuSsse3},
      {"AVX-512 without AVX2", {0xD, all1, kAvx512Bits, 0, kXmmYmmZmm}, kCpuSsse3 | kCpuSse41 | kCpuPclmul | kCpuFma},
      {"AVX2 without OSXSAVE", {0xD, all1 & ~kOsxsave, kAvx2Bit, kVpclmulBit, 0},
       kCpuSsse3 | kCpuSse41 | kCpuPclmul},
      {"AVX state not enabled in XCR0", {0xD, all1, kAvx2Bit, kVpclmulBit, 2}, kCpuSsse3 | kCpuSse41 | kCpuPclmul},
      {"leaf 7 out of range", {6, all1, kAvx2Bit, kVpclmulBit, kXmmYmm},
       kCpuSsse3 | kCpuSse41 | kCpuPclmul | kCpuFma},
      {"AVX2 and FMA without AVX", {0xD, all1 & ~kAvxBit, kAvx2Bit, 0, kXmmYmm}, kCpuSsse3 | kCpuSse41 | kCpuPclmul},
      {"VPCLMULQDQ without AVX2", {0xD, all1, 0, kVpclmulBit, kXmmYmm},
       kCpuSsse3 | kCpuSse41 | kCpuPclmul | kCpuFma},
      {"VPCLMULQDQ without PCLMULQDQ", {0xD, all1 & ~kPclmulBit, kAvx2Bit, kVpclmulBit, kXmmYmm},
       kCpuSsse3 | kCpuSse41 | kCpuAvx2 | kCpuFma},
      {"FMA without AVX2", {0xD, all1, 0, 0, kXmmYmm}, kCpuSsse3 | kCpuSse41 | kCpuPclmul | kCpuFma},
  };
  for (const Case& c : cases) EXPECT_EQ(cpu_features_from(c.words), c.expected) << c.name;
}

TEST(CpuFeatures, FormChosenForEachFeatureSet) {
  struct Case {
    uint32_t features;
    const char* crc;
    const char* adler;
  };
  const Case cases[] = {
      {0, "sliced", "sse2"},
      {kCpuSsse3 | kCpuSse41, "sliced", "ssse3"},
      {kCpuPclmul, "pclmul", "sse2"},
      {kCpuAllFeatures & ~kCpuVpclmul, "pclmul", "avx2"},
      {kCpuAllFeatures, "vpclmul", "avx2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(pick_variant(kCrc32Variants, c.features).name), c.crc) << c.features;
    EXPECT_EQ(std::string(pick_variant(kAdler32Variants, c.features).name), c.adler) << c.features;
  }
}

// Restricting the features makes every algorithm choose again: the checksums keep their values
// under every restriction, and the restriction is visible in cpu_features.
TEST(CpuFeatures, RestrictionForTestsChoosesAgain) {
  const uint8_t digits[] = "123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123456789";
  std::vector<uint8_t> long_data(100000);
  for (size_t i = 0; i < long_data.size(); i++) long_data[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
  const uint32_t crc = crc32_update_bytewise(0, long_data.data(), long_data.size());
  const uint32_t adler = adler32_update_bytewise(1, long_data.data(), long_data.size());
  const uint32_t before = cpu_features();
  for (uint32_t mask = 0; mask <= kCpuAllFeatures; mask++) {
    cpu_restrict_features_for_tests(mask);
    EXPECT_EQ(cpu_features(), cpu_detected_features() & mask);
    EXPECT_EQ(crc32_update(0, digits, 9), 0xCBF43926u) << mask;
    EXPECT_EQ(crc32_update(0, long_data.data(), long_data.size()), crc) << mask;
    EXPECT_EQ(adler32(long_data.data(), long_data.size()), adler) << mask;
  }
  cpu_restrict_features_for_tests(before);  // the variant matrix's restriction, if any
  EXPECT_EQ(cpu_features(), before);
}

// A form chosen on its first call: the pointer starts at the resolver, holds the best form the
// processor runs after the first call, and goes back to the resolver when a test restricts the
// features, so the next call chooses again.
int call_needing_everything(int x) { return x + 1000; }
int call_needing_nothing(int x) { return x + 1; }
typedef int (*AddFn)(int);
const Variant<AddFn> kAddForms[2] = {{"everything", kCpuAllFeatures, call_needing_everything},
                                     {"nothing", 0, call_needing_nothing}};
AddFn gAdd = FirstCall<AddFn>::resolve<gAdd, kAddForms>;

TEST(CpuFeatures, FirstCallChoosesOnceAndAgainAfterARestriction) {
  const uint32_t before = cpu_features();
  const int best = cpu_features() == kCpuAllFeatures ? 1005 : 6;
  const AddFn resolver = gAdd;
  EXPECT_EQ(gAdd(5), best);
  EXPECT_NE(gAdd, resolver);
  EXPECT_EQ(gAdd(5), best);
  cpu_restrict_features_for_tests(0);
  EXPECT_EQ(gAdd, resolver);
  EXPECT_EQ(gAdd(5), 6);
  EXPECT_EQ(gAdd, &call_needing_nothing);
  cpu_restrict_features_for_tests(before);  // the variant matrix's restriction, if any
  EXPECT_EQ(gAdd(5), best);
}

}  // namespace
