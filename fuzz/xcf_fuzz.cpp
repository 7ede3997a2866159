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
#include "host/sim_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bnhost::SimHost& host = bnhost::SimHost::instance();
  host.reset();
  host.install();
  host.set_budget(64u << 20);
  // The fixed Huffman tables live for the whole program; build them before counting.
  bn::png::Inflater::fixed_literal_table();
  bn::png::Inflater::fixed_distance_table();
  const uint64_t before = host.stats().live_bytes;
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
