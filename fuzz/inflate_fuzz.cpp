// libFuzzer target: the Inflater on arbitrary bytes. On every input its forms must agree with
// one another: the exact form, the prefix form (the stream followed by more data), an output
// limit at the decoded size, and the exact form with the baseline form of the fast loop. On a
// sample of the inputs (one in kReferenceSample, chosen by a hash of the bytes, so a run is
// repeatable) they must also give the answers and bytes of the plain one-bit-at-a-time
// reference decoder of the tests, which is several times slower.
// Inputs whose deflate data decodes but whose trailer is wrong are tried again with the trailer
// made right, so that mutations reach the success paths.
#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/cpu/cpu.h"
#include "codec/deflate/checksum.h"
#include "codec/deflate/inflater.h"
#include "host/sim_host.h"
#include "tests/codec/deflate/reference_inflate.cpp"

namespace {

const uint32_t kReferenceSample = 4;

void fail(const char* what, size_t size) {
  std::fprintf(stderr, "inflate_fuzz: %s (input of %zu bytes)\n", what, size);
  std::abort();
}

bool same(const bn::vector<uint8_t>& a, const uint8_t* b, size_t n) {
  return a.size() == n && (n == 0 || std::memcmp(a.data(), b, n) == 0);
}

bool sampled(const std::vector<uint8_t>& z) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (uint8_t b : z) h = (h ^ b) * 16777619u;
  return h % kReferenceSample == 0;
}

// Checks one input; out receives what the exact form decoded (also when it failed).
void check(const std::vector<uint8_t>& z, bool with_reference, bn::vector<uint8_t>& out) {
  const bool ok = bn::png::Inflater::inflate_bytes(z.data(), z.size(), out);
  bn::vector<uint8_t> prefix_out;
  size_t len = 0;
  const bool prefix_ok = bn::png::Inflater::inflate_zlib_prefix(z.data(), z.size(), prefix_out, bn::png::kNoOutputLimit, len);
  // A stream that fills the bytes exactly is also their prefix.
  if (ok && (!prefix_ok || len != z.size() || !same(prefix_out, out.data(), out.size())))
    fail("exact and prefix forms differ", z.size());
  // The baseline form of the block decoder's fast loop, beside the one this processor selects.
  bn::png::cpu_restrict_features_for_tests(0);
  bn::vector<uint8_t> baseline_out;
  const bool baseline_ok = bn::png::Inflater::inflate_bytes(z.data(), z.size(), baseline_out);
  bn::png::cpu_restrict_features_for_tests(bn::png::kCpuAllFeatures);
  if (baseline_ok != ok || (ok && !same(baseline_out, out.data(), out.size()))) fail("fast loop forms differ", z.size());
  if (ok) {
    bn::vector<uint8_t> limited;
    if (!bn::png::Inflater::inflate_bytes(z.data(), z.size(), limited, out.size()) || !same(limited, out.data(), out.size()))
      fail("limit at the size fails", z.size());
    if (out.size() != 0 && bn::png::Inflater::inflate_bytes(z.data(), z.size(), limited, out.size() - 1))
      fail("limit below the size passes", z.size());
  }
  if (!with_reference) return;
  std::vector<uint8_t> ref;
  if (refinflate::inflate_exact(z.data(), z.size(), ref) != ok) fail("exact form: answers differ", z.size());
  if (ok && !same(out, ref.data(), ref.size())) fail("exact form: bytes differ", z.size());
  std::vector<uint8_t> ref_prefix;
  size_t ref_len = 0;
  if (refinflate::inflate_prefix(z.data(), z.size(), ref_prefix, ref_len) != prefix_ok)
    fail("prefix form: answers differ", z.size());
  if (prefix_ok && (len != ref_len || !same(prefix_out, ref_prefix.data(), ref_prefix.size())))
    fail("prefix form: results differ", z.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool installed = [] {
    bnhost::SimHost::instance().reset();
    bnhost::SimHost::instance().install();
    bnhost::SimHost::instance().set_budget(256u << 20);
    bn::png::Inflater::fixed_literal_table();
    bn::png::Inflater::fixed_distance_table();
    return true;
  }();
  (void)installed;
  // The reference decoder has no limit: keep what a stream could expand to small.
  if (size > (64u << 10)) return 0;
  const uint64_t live = bnhost::SimHost::instance().stats().live_bytes;
  std::vector<uint8_t> z(data, data + size);
  const bool with_reference = sampled(z);
  {
    bn::vector<uint8_t> out;
    check(z, with_reference, out);
    // A failure that is only the trailer's: the exact form keeps what it decoded, so the
    // trailer is made to match that and the bytes tried again.
    if (size >= 6) {
      const uint32_t a = bn::png::adler32(out.data(), out.size());
      for (int i = 0; i < 4; i++) z[size - 4 + i] = static_cast<uint8_t>(a >> (24 - 8 * i));
      if (std::memcmp(z.data() + size - 4, data + size - 4, 4) != 0) check(z, with_reference, out);
    }
  }
  if (bnhost::SimHost::instance().stats().live_bytes != live) fail("memory not given back", size);
  return 0;
}
