// Built with the other revision's sources and headers, its namespace renamed by the compiler
// command line (bench/CMakeLists.txt): the names written bn:: here are that revision's.
#include <stddef.h>
#include <stdint.h>

#include "codec/deflate/inflater.h"
#include "codec/image.h"
#include "codec/png/unfilter.h"

size_t baseline_load_memory(const uint8_t* data, size_t size) {
  bn::png::Image image;
  if (!bn::png::load_memory(data, size, image)) return 0;
  return static_cast<size_t>(image.width) * image.height;
}

bool baseline_inflate_bytes(const uint8_t* data, size_t size, uint64_t limit) {
  // Kept from call to call, as the benchmark keeps this revision's: a tiny stream's time is
  // then the decoder's, not an allocation's.
  static bn::vector<uint8_t> out;
  return bn::png::Inflater::inflate_bytes(data, size, out, limit);
}

bool baseline_unfilter_row_to(uint32_t filter_type, uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t length,
                              size_t bpp) {
  return bn::png::unfilter_row_to(filter_type, dst, src, prev, length, bpp);
}
