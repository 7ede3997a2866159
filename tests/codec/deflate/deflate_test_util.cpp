#include "tests/codec/deflate/deflate_test_util.h"

#include <algorithm>
#include <random>

#include "host/sim_host.h"

#ifdef BN_HAVE_ZLIB
#include <zlib.h>
#endif

namespace deflatetest {

std::vector<uint32_t> canonical_codes(const std::vector<unsigned>& lengths) {
  unsigned count[16] = {};
  for (unsigned l : lengths) count[l]++;
  count[0] = 0;
  uint32_t next[16] = {};
  uint32_t code = 0;
  for (int len = 1; len < 16; len++) {
    code = (code + count[len - 1]) << 1;
    next[len] = code;
  }
  std::vector<uint32_t> codes(lengths.size());
  for (size_t s = 0; s < lengths.size(); s++)
    if (lengths[s]) codes[s] = next[lengths[s]]++;
  return codes;
}

uint32_t adler(const std::vector<uint8_t>& data) { return refinflate::adler32_plain(data); }

std::vector<uint8_t> zlib_wrap(const std::vector<uint8_t>& deflate, uint32_t trailer) {
  std::vector<uint8_t> z(2 + deflate.size());
  z[0] = 0x78;
  z[1] = 0x01;
  std::copy(deflate.begin(), deflate.end(), z.begin() + 2);
  for (int i = 3; i >= 0; i--) z.push_back(static_cast<uint8_t>(trailer >> (8 * i)));
  return z;
}

std::vector<uint8_t> zlib_wrap(const std::vector<uint8_t>& deflate, const std::vector<uint8_t>& content) {
  return zlib_wrap(deflate, adler(content));
}

void put_dynamic_header(BitWriter& w, bool final_block, unsigned nlit, unsigned ndist, const std::vector<ClOp>& ops) {
  w.put(final_block ? 1 : 0, 1);
  w.put(2, 2);
  w.put(nlit - 257, 5);
  w.put(ndist - 1, 5);
  w.put(15, 4);
  for (int i = 0; i < 19; i++) w.put(5, 3);
  for (const ClOp& op : ops) {
    w.put_code(op.symbol, 5);
    if (op.symbol == 16) w.put(op.extra, 2);
    if (op.symbol == 17) w.put(op.extra, 3);
    if (op.symbol == 18) w.put(op.extra, 7);
  }
}

std::vector<ClOp> plain_ops(const std::vector<unsigned>& lengths) {
  std::vector<ClOp> ops;
  for (unsigned l : lengths) ops.push_back({l, 0});
  return ops;
}

Result fast_bytes(const std::vector<uint8_t>& z, uint64_t limit) {
  bn::vector<uint8_t> out;
  bool ok = bn::png::Inflater::inflate_bytes(z.data(), z.size(), out, limit);
  return {ok, std::vector<uint8_t>(out.begin(), out.end())};
}

Result reference(const std::vector<uint8_t>& z) {
  Result r;
  r.ok = refinflate::inflate_exact(z.data(), z.size(), r.out);
  return r;
}

#ifdef BN_HAVE_ZLIB
std::vector<uint8_t> zlib_compress(const std::vector<uint8_t>& data, int level, int strategy, int window_bits,
                                   int mem_level) {
  z_stream s = {};
  deflateInit2(&s, level, Z_DEFLATED, window_bits, mem_level, strategy);
  std::vector<uint8_t> out(deflateBound(&s, data.size()) + 64);
  s.next_in = const_cast<Bytef*>(data.data());
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&s, Z_FINISH);
  out.resize(rc == Z_STREAM_END ? s.total_out : 0);
  deflateEnd(&s);
  return out;
}
#endif

uint64_t live_bytes_baseline() {
  bn::png::Inflater::fixed_literal_table();
  bn::png::Inflater::fixed_distance_table();
  return bnhost::SimHost::instance().stats().live_bytes;
}

std::vector<uint8_t> sample_data(int kind, size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> d(size);
  static const char* words[] = {"the ", "inflate ", "stream ", "of ", "bits ", "and ", "codes ", "window ",
                                "\n", "Huffman ", "length ", "distance ", "block ", "zlib ", "42 ", ", "};
  size_t i = 0;
  switch (kind) {
    case 0:  // text
      while (i < size) {
        const char* w = words[rng() % 16];
        for (; *w && i < size; w++) d[i++] = static_cast<uint8_t>(*w);
      }
      break;
    case 1:  // binary with structure: little-endian counters and noise
      for (; i < size; i++) d[i] = static_cast<uint8_t>((i % 4 == 0) ? (i >> 10) : (i % 4 == 3) ? rng() % 4 : i >> 2);
      break;
    case 2:  // random
      for (; i < size; i++) d[i] = static_cast<uint8_t>(rng());
      break;
    default:  // runs of short patterns
      while (i < size) {
        uint8_t b = static_cast<uint8_t>(rng() % 3);
        size_t run = 1 + rng() % 400;
        for (size_t k = 0; k < run && i < size; k++, i++) d[i] = static_cast<uint8_t>(b + (k % (1 + b)));
      }
      break;
  }
  return d;
}

}  // namespace deflatetest
