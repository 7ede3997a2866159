// What every drawing operation shares: the checks of its arguments, the clipping bounds, the
// scratch rows it takes, and the writing of one row of pixels into the surface.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "codec/draw/blend_rows.h"
#include "codec/draw/draw.h"

namespace bn {
namespace draw {

// A surface's rows fit its buffer, a picture's rows fit its own, a rectangle's sides are
// 0 to kMaxExtent and its far edges representable.
bool surface_fits(const Surface& surface);
bool picture_fits(const Picture& picture);
bool rect_fits(const Rect& rect);

// A half-open box of destination pixels [x0, x1) x [y0, y1).
struct Bounds {
  int64_t x0, y0, x1, y1;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  uint64_t width() const { return static_cast<uint64_t>(x1 - x0); }
};
Bounds bounds_of(const Surface& surface);
Bounds intersect(const Bounds& b, const Rect& rect);

// One block of scratch, carved into rows of 16-byte-aligned pieces; taken through the fallible
// path (ok() false when refused) and given back when it goes.
class Scratch {
 public:
  explicit Scratch(uint64_t bytes);
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  bool ok() const { return ok_; }
  // The next piece of bytes (which the sizes given to the constructor must have counted, each
  // rounded up by piece_size); null for 0 bytes when nothing was taken.
  uint8_t* take(uint64_t bytes);
  static uint64_t piece_size(uint64_t bytes) { return (bytes + 15) & ~uint64_t(15); }

 private:
  uint8_t* base_;
  bool ok_;
  uint64_t used_ = 0;
};

// Writes count source pixels at (x, y) of the surface, inside it: RGBA8, premultiplied for
// over_premultiplied. Formats other than the 32-bit ones go through a working row of count
// pixels (working_bytes gives its size, 0 for those).
class RowWriter {
 public:
  RowWriter(const Surface& surface, uint8_t* work);
  static uint64_t working_bytes(const Surface& surface, uint64_t count);
  void put(int64_t x, int64_t y, size_t count, const uint8_t* src, RowBlend blend) const;

 private:
  const Surface& surface_;
  uint8_t* work_;
  uint32_t bpp_;
  ByteOrder order_ = kRgbx;
  bool direct_;
};

}  // namespace draw
}  // namespace bn
