// libFuzzer target: the PNG reader on arbitrary bytes. The input is given a PNG signature so
// that every run reaches the chunk walk, and for inputs whose last byte is odd every chunk's
// CRC is made right, so that mutations reach the decoders behind the walk; a budget makes
// hostile sizes a refusal, not an allocation. A decoded image must have exactly width x height x 4 bytes, and every load must
// give back all it took.
#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "codec/deflate/checksum.h"
#include "codec/deflate/inflater.h"
#include "codec/image.h"
#include "host/sim_host.h"

namespace {

void repair_crcs(std::vector<uint8_t>& file) {
  size_t pos = 8;
  while (file.size() >= pos + 12) {
    const uint32_t n = (uint32_t(file[pos]) << 24) | (uint32_t(file[pos + 1]) << 16) | (uint32_t(file[pos + 2]) << 8) |
                       file[pos + 3];
    if (file.size() - pos - 12 < n) return;
    const uint32_t crc = bn::png::crc32_update(0, file.data() + pos + 4, 4 + size_t(n));
    for (int i = 0; i < 4; i++) file[pos + 8 + n + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    pos += 12 + size_t(n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool installed = [] {
    bnhost::SimHost::instance().reset();
    bnhost::SimHost::instance().install();
    bnhost::SimHost::instance().set_budget(64u << 20);
    bn::png::Inflater::fixed_literal_table();
    bn::png::Inflater::fixed_distance_table();
    return true;
  }();
  (void)installed;
  static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> file(kSig, kSig + 8);
  // Inputs that already start with the signature are taken as they are.
  if (size >= 8 && std::equal(data, data + 8, kSig)) {
    file.assign(data, data + size);
  } else {
    file.insert(file.end(), data, data + size);
  }
  if (size > 0 && (data[size - 1] & 1)) repair_crcs(file);
  bnhost::SimHost& host = bnhost::SimHost::instance();
  const uint64_t before = host.stats().live_bytes;
  {
    bn::png::Image image;
    if (bn::png::load_memory(file.data(), file.size(), image)) {
      const uint64_t expected = uint64_t(image.width) * image.height * 4;
      if (image.pixels.size() != expected) {
        std::fprintf(stderr, "decoded %ux%u with %zu bytes\n", image.width, image.height, image.pixels.size());
        std::abort();
      }
    } else if (image.width != 0 || image.height != 0 || image.pixels.size() != 0) {
      std::fprintf(stderr, "failed load left a non-empty image\n");
      std::abort();
    }
  }
  if (host.stats().live_bytes != before) {
    std::fprintf(stderr, "load kept %llu bytes\n", static_cast<unsigned long long>(host.stats().live_bytes - before));
    std::abort();
  }
  return 0;
}
