#include "codec/cpu/cpu.h"

namespace bn {
namespace png {

uint32_t gCpuEpoch = 1;

namespace {

// CPUID bits read by the probe.
const uint32_t kLeaf1Pclmul = 1u << 1;
const uint32_t kLeaf1Ssse3 = 1u << 9;
const uint32_t kLeaf1Fma = 1u << 12;
const uint32_t kLeaf1Sse41 = 1u << 19;
const uint32_t kLeaf1Osxsave = 1u << 27;
const uint32_t kLeaf1Avx = 1u << 28;
const uint32_t kLeaf7Avx2 = 1u << 5;        // EBX
const uint32_t kLeaf7Bmi = (1u << 3) | (1u << 8);  // EBX: BMI1 and BMI2
const uint32_t kLeaf7Avx512 = (1u << 16) | (1u << 30);  // EBX: AVX512F and AVX512BW
const uint32_t kLeaf7Vpclmul = 1u << 10;    // ECX
const uint64_t kXcr0SseAvx = (1u << 1) | (1u << 2);  // XMM and YMM state saved by the system
const uint64_t kXcr0Avx512 = (1u << 5) | (1u << 6) | (1u << 7);  // opmask, upper ZMM, ZMM16-31

struct Probe {
  bool done;
  uint32_t detected;
  uint32_t mask;
};
Probe gProbe = {false, 0, kCpuAllFeatures};

void cpuid(uint32_t leaf, uint32_t sub, uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d) {
  a = leaf;
  c = sub;
  __asm__ volatile("cpuid" : "+a"(a), "=b"(b), "+c"(c), "=d"(d));
}

// XGETBV faults unless CPUID.1:ECX.OSXSAVE is set: the caller tests it first.
uint64_t xgetbv0() {
  uint32_t lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (static_cast<uint64_t>(hi) << 32) | lo;
}

uint32_t probe() {
  CpuidWords w = {0, 0, 0, 0, 0};
  uint32_t b = 0, d = 0, unused = 0;
  cpuid(0, 0, w.max_leaf, b, unused, d);
  if (w.max_leaf >= 1) cpuid(1, 0, unused, b, w.leaf1_ecx, d);
  if (w.max_leaf >= 7) cpuid(7, 0, unused, w.leaf7_ebx, w.leaf7_ecx, d);
  if ((w.leaf1_ecx & kLeaf1Osxsave) != 0) w.xcr0 = xgetbv0();
  return cpu_features_from(w);
}

const Probe& probed() {
  if (!gProbe.done) {
    gProbe.detected = probe();
    gProbe.done = true;
  }
  return gProbe;
}

}  // namespace

uint32_t cpu_features_from(const CpuidWords& w) {
  uint32_t f = 0;
  if (w.max_leaf < 1) return 0;
  if (w.leaf1_ecx & kLeaf1Ssse3) f |= kCpuSsse3;
  if (w.leaf1_ecx & kLeaf1Sse41) f |= kCpuSse41;
  if (w.leaf1_ecx & kLeaf1Pclmul) f |= kCpuPclmul;
  if (w.max_leaf >= 7 && (w.leaf7_ebx & kLeaf7Bmi) == kLeaf7Bmi) f |= kCpuBmi2;
  const bool avx_state = (w.leaf1_ecx & kLeaf1Osxsave) != 0 && (w.xcr0 & kXcr0SseAvx) == kXcr0SseAvx;
  if (avx_state && (w.leaf1_ecx & kLeaf1Avx) != 0 && (w.leaf1_ecx & kLeaf1Fma) != 0) f |= kCpuFma;
  if (avx_state && (w.leaf1_ecx & kLeaf1Avx) != 0 && w.max_leaf >= 7) {
    if (w.leaf7_ebx & kLeaf7Avx2) f |= kCpuAvx2;
    // The 256-bit carry-less multiply is used only beside AVX2 (its loads and folds).
    if ((f & kCpuAvx2) != 0 && (w.leaf7_ecx & kLeaf7Vpclmul) != 0 && (f & kCpuPclmul) != 0) f |= kCpuVpclmul;
    // The 512-bit forms are used only beside AVX2, and only when the system saves ZMM state.
    if ((f & kCpuAvx2) != 0 && (w.leaf7_ebx & kLeaf7Avx512) == kLeaf7Avx512 && (w.xcr0 & kXcr0Avx512) == kXcr0Avx512) {
      f |= kCpuAvx512;
    }
  }
  return f;
}

uint32_t cpu_detected_features() { return probed().detected; }

uint32_t cpu_features() {
  const Probe& p = probed();
  return p.detected & p.mask;
}

#if !defined(BN_FREESTANDING)
namespace {
Rechoice* gRechoices = nullptr;  // the forms chosen on a first call since the last restriction
}  // namespace

void cpu_list_rechoice(Rechoice& r) {
  if (r.listed) return;
  r.listed = true;
  r.next = gRechoices;
  gRechoices = &r;
}

void cpu_restrict_features_for_tests(uint32_t mask) {
  probed();
  gProbe.mask = mask & kCpuAllFeatures;
  gCpuEpoch++;
  if (gCpuEpoch == 0) gCpuEpoch = 1;  // 0 would look like a choice never made
  for (Rechoice* r = gRechoices; r != nullptr; r = r->next) {
    r->reset();
    r->listed = false;
  }
  gRechoices = nullptr;
}
#endif

}  // namespace png
}  // namespace bn
