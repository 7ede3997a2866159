// Built with the other revision's sources and headers, its namespace renamed by the compiler
// command line (bench/CMakeLists.txt): the names written bn:: here are that revision's.
#include <stddef.h>
#include <stdint.h>

#include "codec/deflate/inflater.h"
#include "codec/image.h"

size_t baseline_load_memory(const uint8_t* data, size_t size) {
  bn::png::Image image;
  if (!bn::png::load_memory(data, size, image)) return 0;
  return static_cast<size_t>(image.width) * image.height;
}

bool baseline_inflate_bytes(const uint8_t* data, size_t size, uint64_t limit) {
  bn::vector<uint8_t> out;
  return bn::png::Inflater::inflate_bytes(data, size, out, limit);
}
