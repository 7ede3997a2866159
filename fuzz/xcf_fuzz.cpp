// XCF reader: any input either loads into a well-formed image or fails, and every byte the
// reader took is returned either way. A host budget of 64 MiB stands for a machine's memory:
// canvases and layers the file claims beyond it must be refused, not allocated.
#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <cstdlib>

#include "codec/deflate/inflater.h"
#include "codec/image.h"
#include "codec/readers.h"
#include "codec/xcf/xcf_structure.h"
#include "host/sim_host.h"

namespace {

// A few bytes can make the reader decode and compose one large layer many times over (every
// layer offset may point at the same record, every tile offset at the same tile): valid, but
// slow enough to pass for a hang. Such inputs are left out by bounds on the layer offsets times
// the canvas pixels and times the file size (which bounds the tiles one layer can name).
bool work_is_bounded(const uint8_t* data, size_t size) {
  bn::png::XcfImageInfo info;
  uint64_t pos = 0;
  if (!bn::png::xcf_parse_header(data, size, info, pos)) return true;
  uint64_t layers = 0, offset = 0;
  while (bn::png::xcf_take_pointer(data, size, pos, info.pointer_size, offset) && offset != 0) layers++;
  return static_cast<uint64_t>(info.width) * info.height * (layers + 1) <= (static_cast<uint64_t>(1) << 26) &&
         static_cast<uint64_t>(size) * (layers + 1) <= (static_cast<uint64_t>(1) << 22);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bnhost::SimHost& host = bnhost::SimHost::instance();
  host.reset();
  host.install();
  host.set_budget(64u << 20);
  // The fixed Huffman tables live for the whole program; build them before counting.
  bn::png::Inflater::fixed_literal_table();
  bn::png::Inflater::fixed_distance_table();
  const uint64_t before = host.stats().live_bytes;
  if (!work_is_bounded(data, size)) {
    host.uninstall();
    return 0;
  }
  {
    bn::png::Image image;
    // Straight to the reader, so inputs without the magic still reach the header checks.
    const bool ok = bn::png::load_xcf_memory(data, size, image);
    if (ok && (image.width == 0 || image.height == 0 ||
               image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4)) {
      std::fprintf(stderr, "xcf_fuzz: loaded image is malformed\n");
      std::abort();
    }
    if (!ok && (image.width != 0 || image.height != 0 || image.pixels.data() != nullptr)) {
      std::fprintf(stderr, "xcf_fuzz: failed load left pixels behind\n");
      std::abort();
    }
  }
  if (host.stats().live_bytes != before) {
    std::fprintf(stderr, "xcf_fuzz: %llu bytes not returned\n",
                 static_cast<unsigned long long>(host.stats().live_bytes - before));
    std::abort();
  }
  host.uninstall();
  return 0;
}
