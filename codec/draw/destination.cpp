#include "codec/draw/destination.h"

#include "codec/draw/pixel_formats.h"
#include "crt/alloc.h"

namespace bn {
namespace draw {
namespace {

// Rows of row_bytes each, pitch bytes apart, height of them, inside size bytes at pixels.
bool rows_fit(const void* pixels, uint64_t size, uint64_t row_bytes, uint32_t height, uint64_t pitch) {
  if (row_bytes > pitch) return false;
  if (row_bytes == 0 || height == 0) return true;
  uint64_t last = 0, end = 0;
  return pixels != nullptr && !__builtin_mul_overflow(pitch, uint64_t(height - 1), &last) &&
         !__builtin_add_overflow(last, row_bytes, &end) && end <= size;
}

}  // namespace

bool surface_fits(const Surface& s) {
  const uint32_t bpp = bytes_per_pixel(s.format);
  return bpp != 0 && rows_fit(s.pixels, s.size, uint64_t(s.width) * bpp, s.height, s.pitch);
}

bool picture_fits(const Picture& p) { return rows_fit(p.pixels, p.size, uint64_t(p.width) * 4, p.height, p.pitch); }

bool rect_fits(const Rect& r) {
  // Positions within 2^62 of zero keep every far edge and difference below 2^63.
  const int64_t kFar = int64_t(1) << 62;
  return r.width >= 0 && r.height >= 0 && r.width <= kMaxExtent && r.height <= kMaxExtent && r.x > -kFar &&
         r.x < kFar && r.y > -kFar && r.y < kFar;
}

Bounds bounds_of(const Surface& s) { return {0, 0, int64_t(s.width), int64_t(s.height)}; }

Bounds intersect(const Bounds& b, const Rect& r) {
  Bounds o = b;
  if (r.x > o.x0) o.x0 = r.x;
  if (r.y > o.y0) o.y0 = r.y;
  if (r.x + r.width < o.x1) o.x1 = r.x + r.width;
  if (r.y + r.height < o.y1) o.y1 = r.y + r.height;
  return o;
}

Scratch::Scratch(uint64_t bytes)
    : base_(bytes == 0 || bytes > SIZE_MAX ? nullptr : static_cast<uint8_t*>(bn_malloc(bytes))), ok_(bytes == 0 || base_) {}

Scratch::~Scratch() {
  if (base_ != nullptr) bn_free(base_);
}

uint8_t* Scratch::take(uint64_t bytes) {
  if (base_ == nullptr) return nullptr;
  uint8_t* p = base_ + used_;
  used_ += piece_size(bytes);
  return p;
}

RowWriter::RowWriter(const Surface& surface, uint8_t* work)
    : surface_(surface), work_(work), bpp_(bytes_per_pixel(surface.format)), direct_(direct_order(surface.format, &order_)) {}

uint64_t RowWriter::working_bytes(const Surface& surface, uint64_t count) {
  ByteOrder order;
  return direct_order(surface.format, &order) ? 0 : 4 * count;
}

void RowWriter::put(int64_t x, int64_t y, size_t count, const uint8_t* src, RowBlend blend) const {
  uint8_t* dst = surface_.pixels + uint64_t(y) * surface_.pitch + uint64_t(x) * bpp_;
  if (direct_) {
    blend_row(blend, order_, dst, src, count);
    return;
  }
  if (blend != RowBlend::copy) read_working_row(surface_.format, dst, count, work_);
  blend_row(blend, kRgbx, work_, src, count);
  write_working_row(surface_.format, work_, count, dst);
}

}  // namespace draw
}  // namespace bn
