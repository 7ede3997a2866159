// TGA reader: any input either loads into a well-formed image or fails, and every byte the reader
// took is returned either way. A host budget of 256 MiB stands for a machine's memory: a
// header claiming more pixels than the data can hold must be refused before the output is
// sized, so no input should ever reach the budget.
#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <cstdlib>

#include "codec/image.h"
#include "codec/readers.h"
#include "host/sim_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bnhost::SimHost& host = bnhost::SimHost::instance();
  host.reset();
  host.install();
  host.set_budget(256u << 20);
  {
    bn::png::Image image;
    // Straight to the reader, so inputs without the format's marks still reach its checks.
    const bool ok = bn::png::load_tga_memory(data, size, image);
    if (ok && (image.width == 0 || image.height == 0 ||
               image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4)) {
      std::fprintf(stderr, "tga_fuzz: loaded image is malformed\n");
      std::abort();
    }
    if (!ok && (image.width != 0 || image.height != 0 || image.pixels.data() != nullptr)) {
      std::fprintf(stderr, "tga_fuzz: failed load left pixels behind\n");
      std::abort();
    }
  }
  if (host.stats().live_bytes != 0) {
    std::fprintf(stderr, "tga_fuzz: %llu bytes not returned\n",
                 static_cast<unsigned long long>(host.stats().live_bytes));
    std::abort();
  }
  if (host.stats().refused != 0) {
    std::fprintf(stderr, "tga_fuzz: the reader asked for more than the data can fill\n");
    std::abort();
  }
  host.uninstall();
  return 0;
}
