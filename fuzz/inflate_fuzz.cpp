// libFuzzer target: the Inflater against the plain reference decoder of the tests, on the same
// bytes. Both must give the same answer, and on success the same output; the same holds for
// the prefix form (the bytes followed by more data) and for an output limit at the decoded
// size. Inputs whose deflate data decodes but whose trailer is wrong are tried again with the
// trailer made right, so that mutations reach the success paths.
#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/deflate/inflater.h"
#include "host/sim_host.h"
#include "tests/deflate/reference_inflate.cpp"

namespace {

void fail(const char* what, size_t size) {
  std::fprintf(stderr, "inflate_fuzz: %s (input of %zu bytes)\n", what, size);
  std::abort();
}

void compare(const std::vector<uint8_t>& z) {
  std::vector<uint8_t> ref;
  bool ref_ok = refinflate::inflate_exact(z.data(), z.size(), ref);
  bn::vector<uint8_t> out;
  bool ok = bn::png::Inflater::inflate_bytes(z.data(), z.size(), out);
  if (ok != ref_ok) fail("exact form: answers differ", z.size());
  if (ok && (out.size() != ref.size() || (ref.size() && std::memcmp(out.data(), ref.data(), ref.size()) != 0)))
    fail("exact form: bytes differ", z.size());
  if (ok) {
    if (!bn::png::Inflater::inflate_bytes(z.data(), z.size(), out, ref.size())) fail("limit at the size fails", z.size());
    if (!ref.empty() && bn::png::Inflater::inflate_bytes(z.data(), z.size(), out, ref.size() - 1))
      fail("limit below the size passes", z.size());
  }

  std::vector<uint8_t> ref_prefix;
  size_t ref_len = 0;
  bool ref_prefix_ok = refinflate::inflate_prefix(z.data(), z.size(), ref_prefix, ref_len);
  size_t len = 0;
  bool prefix_ok = bn::png::Inflater::inflate_zlib_prefix(z.data(), z.size(), out, bn::png::kNoOutputLimit, len);
  if (prefix_ok != ref_prefix_ok) fail("prefix form: answers differ", z.size());
  if (prefix_ok && (len != ref_len || out.size() != ref_prefix.size() ||
                    (out.size() && std::memcmp(out.data(), ref_prefix.data(), out.size()) != 0)))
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
  compare(z);
  std::vector<uint8_t> ref;
  if (size >= 6 && !refinflate::inflate_exact(z.data(), z.size(), ref)) {
    uint32_t a = refinflate::adler32_plain(ref);
    for (int i = 0; i < 4; i++) z[size - 4 + i] = static_cast<uint8_t>(a >> (24 - 8 * i));
    compare(z);
  }
  if (bnhost::SimHost::instance().stats().live_bytes != live) fail("memory not given back", size);
  return 0;
}
