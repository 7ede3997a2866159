// libFuzzer target: the Inflater's streaming form against its whole-buffer form (which
// fuzz/inflate_fuzz.cpp holds to the plain reference decoder). The first five bytes choose the
// window's piece (1 to 65536 bytes), the length of each read (1 byte up to the whole piece: a
// read of more than the 32 KiB of history leaves more than a window's history unread at the
// next fill, as PNG rows wider than 32 KiB do) and where the stream is cut into spans; the rest
// is the zlib stream. Both forms must give the same answer and, on success, the same bytes, and
// every stream must give back all it took.
#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/deflate/checksum.h"
#include "codec/deflate/inflater.h"
#include "host/sim_host.h"

namespace {

void fail(const char* what, size_t size) {
  std::fprintf(stderr, "inflate_stream_fuzz: %s (input of %zu bytes)\n", what, size);
  std::abort();
}

// The output is limited to keep what a stream could expand to small.
const uint64_t kLimit = 1u << 20;

// Piece (2 bytes, big-endian, minus 1), read length (2 bytes, modulo the piece, minus 1), span
// length / 3 (minus 1), then the stream.
const size_t kChoiceBytes = 5;

// Both forms on the stream z; false when both failed.
bool compare(const uint8_t* z, size_t n, size_t piece, size_t step, size_t cut, size_t size, bn::vector<uint8_t>& whole) {
  const bool whole_ok = bn::png::Inflater::inflate_bytes(z, n, whole, kLimit);
  bn::vector<bn::ByteSpan> spans;
  for (size_t at = 0; at < n; at += cut) spans.push_back({z + at, n - at < cut ? n - at : cut});
  std::vector<uint8_t> got;
  bool ok = false;
  bn::png::Inflater inf;
  if (inf.open(spans, kLimit, piece)) {
    for (;;) {
      if (!inf.fill(step)) break;
      const size_t k = inf.ready() < step ? inf.ready() : step;
      if (k == 0) {
        ok = inf.finish();
        break;
      }
      got.insert(got.end(), inf.output.data() + inf.consumed, inf.output.data() + inf.consumed + k);
      inf.consumed += k;
    }
  }
  if (ok != whole_ok) fail("answers differ", size);
  if (ok && (got.size() != whole.size() || (!got.empty() && std::memcmp(got.data(), whole.data(), got.size()) != 0)))
    fail("bytes differ", size);
  return ok;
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
  if (size < kChoiceBytes || size > (64u << 10)) return 0;
  const size_t piece = 1 + (size_t(data[0]) << 8 | data[1]);
  const size_t step = 1 + (size_t(data[2]) << 8 | data[3]) % piece;
  const size_t cut = 1 + data[4] * 3u;
  std::vector<uint8_t> z(data + kChoiceBytes, data + size);
  const uint64_t live = bnhost::SimHost::instance().stats().live_bytes;
  {
    bn::vector<uint8_t> whole;
    if (!compare(z.data(), z.size(), piece, step, cut, size, whole) && z.size() >= 6) {
      // Again with the trailer made the Adler-32 of what whole-buffer decoding gave, so that
      // mutations reach the paths of streams that decode.
      const uint32_t a = bn::png::adler32(whole.data(), whole.size());
      for (int i = 0; i < 4; i++) z[z.size() - 4 + i] = static_cast<uint8_t>(a >> (24 - 8 * i));
      compare(z.data(), z.size(), piece, step, cut, size, whole);
    }
  }
  if (bnhost::SimHost::instance().stats().live_bytes != live) fail("memory not given back", size);
  return 0;
}
