// The check every reader fuzz target makes. Any input either loads into a well-formed image or
// fails leaving the image empty; every byte the reader took is returned either way; and no
// file costs more memory than it holds: no single request may pass 64 MiB plus what the input's
// bytes can fill at the densest (4 bytes a pixel, 1032 pixels a byte) plus the pixels a
// successful load returns, and the host, whose budget leaves room for all of that, must refuse
// nothing.
//
// The one request a file may make beyond its data is the canvas that an animated PNG or an XCF
// declares: transparent around small frames or layers, it is legitimate, but only for a file
// that decodes. Such a canvas is refused by the budget here; the target then loads a copy of
// the input whose canvas is shrunk to what its frames or layers need, which must succeed.

#pragma once
#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "codec/backing.h"
#include "codec/deflate/inflater.h"
#include "codec/image.h"
#include "host/sim_host.h"

namespace bnfuzz {

using Reader = bool (*)(const uint8_t*, size_t, bn::png::Image&);

[[noreturn]] inline void fail(const char* name, const char* what) {
  std::fprintf(stderr, "%s: %s\n", name, what);
  std::abort();
}

// The largest single request an input of size bytes justifies, for a load that returned
// pixels pixels (0 when it failed).
inline uint64_t justified_request(size_t size, uint64_t pixels) {
  return bn::saturating_add(bn::rgba_bytes_backed(size), bn::saturating_mul(pixels, 4));
}

// The canvas an input declares (bytes 0: none), and the input with the canvas shrunk so that
// the same frames or layers still fit and decode alike (empty when no such copy is within the
// data's bounds); undecodable: the input cannot decode, whatever its data (a frame larger than
// its bytes could ever fill).
struct Canvas {
  uint64_t bytes = 0;
  std::vector<uint8_t> shrunk;
  bool undecodable = false;
};
using CanvasOf = Canvas (*)(const uint8_t* data, size_t size);

// Loads the input with the checks above; answers whether it loaded.
inline bool check_reader(const char* name, Reader reader, const uint8_t* data, size_t size,
                         CanvasOf canvas_of = nullptr) {
  bnhost::SimHost& host = bnhost::SimHost::instance();
  host.reset();
  host.install();
  // The fixed Huffman tables live for the whole program; build them before counting.
  bn::png::Inflater::fixed_literal_table();
  bn::png::Inflater::fixed_distance_table();
  const uint64_t before = host.stats().live_bytes;
  host.set_budget(before + 2 * justified_request(size, 0));
  bool ok;
  uint64_t pixels = 0;
  {
    bn::png::Image image;
    // Straight to the reader, so inputs without the format's marks still reach its checks.
    ok = reader(data, size, image);
    if (ok && (image.width == 0 || image.height == 0 ||
               image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4)) {
      fail(name, "loaded image is malformed");
    }
    if (!ok && (image.width != 0 || image.height != 0 || image.pixels.data() != nullptr)) {
      fail(name, "failed load left pixels behind");
    }
    pixels = static_cast<uint64_t>(image.width) * image.height;
  }
  const bnhost::AllocStats stats = host.stats();
  if (stats.live_bytes != before) fail(name, "bytes not returned");
  if (stats.refused == 0) {
    if (stats.largest_request > justified_request(size, pixels)) fail(name, "a request larger than the file backs");
    return ok;
  }
  const Canvas canvas = canvas_of != nullptr ? canvas_of(data, size) : Canvas{};
  if (canvas.bytes == 0 || stats.refused != 1 || stats.largest_request != canvas.bytes) {
    fail(name, "the host refused a request: the reader asked for more than the data can fill");
  }
  // The declared canvas was asked for: the file must decode, as its copy on a small canvas shows
  // (where the format allows one within the data's bounds).
  if (canvas.undecodable ||
      (!canvas.shrunk.empty() && !check_reader(name, reader, canvas.shrunk.data(), canvas.shrunk.size()))) {
    fail(name, "a canvas beyond the data was sized for a file that does not decode");
  }
  return false;
}

}  // namespace bnfuzz
