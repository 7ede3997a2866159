// The processor's optional instruction sets, probed once, and the choice of each algorithm's
// form. Every algorithm with forms for several instruction sets lists them in a table of
// Variant records (best first, the last one for baseline x86-64, which always has SSE2); its
// selector takes the first whose needs the processor meets, once, and keeps it in a Choice.
// Every form stays callable through its table, so tests run each one against the plain code.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace bn {
namespace png {

// Feature bits. Baseline x86-64 has none of them: every table ends with a form needing 0.
enum CpuFeature : uint32_t {
  kCpuSsse3 = 1u << 0,   // CPUID.1:ECX[9]: pshufb, pmaddubsw, pabs
  kCpuSse41 = 1u << 1,   // CPUID.1:ECX[19]: pblendvb, pminu/pmaxu on words
  kCpuPclmul = 1u << 2,  // CPUID.1:ECX[1]: carry-less multiply
  kCpuAvx2 = 1u << 3,    // CPUID.7:EBX[5], with AVX (CPUID.1:ECX[28]) and its state enabled
  kCpuVpclmul = 1u << 4, // CPUID.7:ECX[10]: carry-less multiply on 256-bit registers, with AVX2
  kCpuFma = 1u << 5,     // CPUID.1:ECX[12]: fused multiply-add (VEX-encoded: with the AVX state)
  kCpuAvx512 = 1u << 6,  // CPUID.7:EBX[16] and [30] (AVX512F and BW), with AVX2 and ZMM state enabled
  kCpuBmi2 = 1u << 7,    // CPUID.7:EBX[3] and [8] (BMI1 and BMI2): bzhi, shlx/shrx, andn on general registers
  kCpuAllFeatures = (1u << 8) - 1,
};

// The plain forms that the fast ones are held to (the definitions, a byte at a time) are built
// for size: no caller waits on them, and the compiler's vectorising of their loops would only
// add code.
#if defined(__clang__)
#define BN_PLAIN_FORM __attribute__((minsize))
#else
#define BN_PLAIN_FORM __attribute__((optimize("Os")))
#endif

// For loops whose every byte waits on one a few bytes back (PNG's filters on pixels of up to 8
// bytes): the vectorised copy GCC adds for distances of 16 bytes or more never runs.
#if defined(__clang__)
#define BN_SERIAL_LOOP
#else
#define BN_SERIAL_LOOP __attribute__((optimize("no-tree-vectorize")))
#endif

// The features of this processor that the library may use; probed on the first call.
uint32_t cpu_features();

// What the probe found, before any restriction (the same as cpu_features() outside tests).
uint32_t cpu_detected_features();

// The features a processor reports, given its CPUID words and, when OSXSAVE is set, XCR0.
// AVX2, VPCLMULQDQ and FMA count only when the system saves the AVX state (XCR0 bits 1 and 2),
// since otherwise the first VEX-encoded instruction faults; AVX-512 only when it saves the
// opmask and ZMM state too (bits 5 to 7). BMI1 and BMI2 are VEX-encoded too, but work on the
// general registers, whose state every system saves: they need no XCR0 bit. Split out of the probe so tests can feed it
// the words of processors this machine is not.
struct CpuidWords {
  uint32_t max_leaf;   // CPUID.0:EAX
  uint32_t leaf1_ecx;  // CPUID.1:ECX
  uint32_t leaf7_ebx;  // CPUID.7.0:EBX (0 when max_leaf < 7)
  uint32_t leaf7_ecx;  // CPUID.7.0:ECX (0 when max_leaf < 7)
  uint64_t xcr0;       // XGETBV(0), 0 when OSXSAVE is clear
};
uint32_t cpu_features_from(const CpuidWords& words);

// A form of an algorithm: its name ("sse2", "avx2", ...), the features it needs, the function.
template <typename Fn>
struct Variant {
  const char* name;
  uint32_t needs;
  Fn fn;
};

// The first variant of a table (best first) whose needs are all in features. The last entry of
// every table needs nothing.
template <typename Fn, size_t N>
const Variant<Fn>& pick_variant(const Variant<Fn> (&table)[N], uint32_t features) {
  for (size_t i = 0; i + 1 < N; i++) {
    if ((table[i].needs & ~features) == 0) return table[i];
  }
  return table[N - 1];
}

// Changes only when a test restricts the features; a Choice made under another epoch is made
// again. Starts at 1, so a zero-initialised Choice has not been made.
extern uint32_t gCpuEpoch;

// One algorithm's selected form, a plain global (zero-initialised, no guard).
template <typename Fn>
struct Choice {
  Fn fn;
  uint32_t epoch;
};

template <typename Fn, size_t N>
inline Fn choose(Choice<Fn>& choice, const Variant<Fn> (&table)[N]) {
  if (__builtin_expect(choice.epoch != gCpuEpoch, 0)) {
    choice.fn = pick_variant(table, cpu_features()).fn;
    choice.epoch = gCpuEpoch;
  }
  return choice.fn;
}

#if !defined(BN_FREESTANDING)
// Tests only (the hosted build): from now on the library uses only the detected features that
// are also in mask, and every algorithm chooses its form again. kCpuAllFeatures undoes it.
void cpu_restrict_features_for_tests(uint32_t mask);

// A form chosen on its first call (FirstCall below), to be chosen again after a restriction:
// reset points it back at its resolver. Listed by the resolver, once.
struct Rechoice {
  void (*reset)();
  Rechoice* next;
  bool listed;
};
void cpu_list_rechoice(Rechoice& r);
#endif

// A form chosen on the first call, for functions where every call counts (the C runtime's
// memory and string functions, called for a few bytes at a time): a plain global pointer that
// starts at a resolver, which picks the form, stores it in the pointer and calls it. Every
// later call through the pointer is one indirect jump and no check. Defined as
//   StrlenFn gStrlen = FirstCall<StrlenFn>::resolve<gStrlen, kStrlenForms>;
template <typename Fn>
struct FirstCall;
template <typename R, typename... A>
struct FirstCall<R (*)(A...)> {
  typedef R (*Fn)(A...);
  template <Fn& slot, const auto& table>
  static R resolve(A... a) {
    slot = pick_variant(table, cpu_features()).fn;
#if !defined(BN_FREESTANDING)
    static Rechoice again = {reset<slot, table>, nullptr, false};
    cpu_list_rechoice(again);
#endif
    return slot(a...);
  }
  template <Fn& slot, const auto& table>
  static void reset() {
    slot = resolve<slot, table>;
  }
};

}  // namespace png
}  // namespace bn
