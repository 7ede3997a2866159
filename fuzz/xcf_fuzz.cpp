// libFuzzer target: the XCF reader on arbitrary bytes (checks in reader_check.h). The reader
// bounds its own work by the file's size, so every input is run.
#include <stddef.h>
#include <stdint.h>

#include "codec/bytes.h"
#include "codec/readers.h"
#include "fuzz/reader_check.h"

namespace {

// The canvas of the header (width at 14, height at 18), and the file on a 1 x 1 canvas: layers
// decode the same wherever they fall, and whatever falls off the canvas is dropped.
bnfuzz::Canvas xcf_canvas(const uint8_t* data, size_t size) {
  bnfuzz::Canvas canvas;
  if (size < 30) return canvas;
  canvas.bytes = bn::saturating_mul(static_cast<uint64_t>(bn::load_be32(data + 14)) * bn::load_be32(data + 18), 4);
  canvas.shrunk.assign(data, data + size);
  bn::store_be32(canvas.shrunk.data() + 14, 1);
  bn::store_be32(canvas.shrunk.data() + 18, 1);
  return canvas;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bnfuzz::check_reader("xcf_fuzz", bn::png::load_xcf_memory, data, size, xcf_canvas);
  return 0;
}
