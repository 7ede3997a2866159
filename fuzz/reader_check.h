// The check every single-format reader fuzz target makes: any input either loads into a
// well-formed image or fails leaving the image empty, every byte the reader took is returned
// either way, and nothing is refused by the host budget (256 MiB, standing for a machine's
// memory): a header claiming more pixels than the data can hold must be refused before the
// output is sized.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <cstdlib>

#include "codec/image.h"
#include "host/sim_host.h"

namespace bnfuzz {

using Reader = bool (*)(const uint8_t*, size_t, bn::png::Image&);

inline void fail(const char* name, const char* what) {
  std::fprintf(stderr, "%s: %s\n", name, what);
  std::abort();
}

inline int check_reader(const char* name, Reader reader, const uint8_t* data, size_t size) {
  bnhost::SimHost& host = bnhost::SimHost::instance();
  host.reset();
  host.install();
  host.set_budget(256u << 20);
  {
    bn::png::Image image;
    // Straight to the reader, so inputs without the format's marks still reach its checks.
    const bool ok = reader(data, size, image);
    if (ok && (image.width == 0 || image.height == 0 ||
               image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4)) {
      fail(name, "loaded image is malformed");
    }
    if (!ok && (image.width != 0 || image.height != 0 || image.pixels.data() != nullptr)) {
      fail(name, "failed load left pixels behind");
    }
  }
  if (host.stats().live_bytes != 0) fail(name, "bytes not returned");
  if (host.stats().refused != 0) fail(name, "the reader asked for more than the data can fill");
  host.uninstall();
  return 0;
}

}  // namespace bnfuzz
