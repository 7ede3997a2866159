// clear and draw: the checks, then one of three paths for the rows: unscaled, nearest, smooth.
#include "codec/draw/draw.h"

#include "codec/draw/draw_paths.h"
#include "codec/draw/filter_rows.h"
#include "codec/draw/pixel_formats.h"
#include "codec/draw/scale_axis.h"
#include "codec/image.h"
#include "crt/string.h"

namespace bn {
namespace draw {
namespace {

const uint8_t* picture_at(const Picture& p, uint64_t x, uint64_t y) { return p.pixels + y * p.pitch + 4 * x; }

RowBlend straight(Blend blend) { return blend == Blend::copy ? RowBlend::copy : RowBlend::over; }

bool draw_unscaled(const Surface& s, const Picture& p, const Rect& from, const Rect& to, const Bounds& v,
                   Blend blend) {
  Scratch scratch(RowWriter::working_bytes(s, v.width()));
  if (!scratch.ok()) return false;
  const RowWriter writer(s, scratch.take(RowWriter::working_bytes(s, v.width())));
  for (int64_t y = v.y0; y < v.y1; y++) {
    const uint8_t* row = picture_at(p, from.x + (v.x0 - to.x), from.y + (y - to.y));
    writer.put(v.x0, y, v.width(), row, straight(blend));
  }
  return true;
}

bool draw_nearest(const Surface& s, const Picture& p, const Rect& from, const Rect& to, const Bounds& v, Blend blend) {
  const uint64_t w = v.width(), work = RowWriter::working_bytes(s, w);
  Scratch scratch(Scratch::piece_size(work) + Scratch::piece_size(4 * w) * 2);
  if (!scratch.ok()) return false;
  const RowWriter writer(s, scratch.take(work));
  uint32_t* columns = reinterpret_cast<uint32_t*>(scratch.take(4 * w));
  uint8_t* row = scratch.take(4 * w);
  for (uint64_t k = 0; k < w; k++) columns[k] = from.x + nearest_source(v.x0 - to.x + k, from.width, to.width);
  for (int64_t y = v.y0; y < v.y1; y++) {
    const uint8_t* src = picture_at(p, 0, from.y + nearest_source(y - to.y, from.height, to.height));
    for (uint64_t k = 0; k < w; k++) __builtin_memcpy(row + 4 * k, src + 4 * uint64_t(columns[k]), 4);
    writer.put(v.x0, y, w, row, straight(blend));
  }
  return true;
}

// The horizontal taps of the visible columns: which source columns they read, and how many
// pairs of weights in all.
struct ColumnPlan {
  uint64_t lo = 0, hi = 0;  // source columns [lo, hi) of the from rectangle are read
  uint64_t pairs = 0;
};

ColumnPlan plan_columns(const Rect& from, const Rect& to, const Bounds& v) {
  ColumnPlan plan;
  for (uint64_t k = 0; k < v.width(); k++) {
    uint32_t first;
    const uint32_t n = smooth_span(v.x0 - to.x + k, from.width, to.width, &first);
    if (k == 0) plan.lo = first;
    const uint64_t pairs = (n + 1) / 2;
    if (first + 2 * pairs > plan.hi) plan.hi = first + 2 * pairs;
    plan.pairs += pairs;
  }
  return plan;
}

bool draw_smooth(const Surface& s, const Picture& p, const Rect& from, const Rect& to, const Bounds& v, Blend blend) {
  const uint64_t w = v.width(), work = RowWriter::working_bytes(s, w);
  const ColumnPlan plan = plan_columns(from, to, v);
  const uint64_t span = plan.hi - plan.lo;  // pixels of the vertical pass's row, a pad included
  const uint64_t read = (plan.hi < uint64_t(from.width) ? plan.hi : from.width) - plan.lo;
  const uint64_t htaps = max_taps(from.width, to.width), vtaps = max_taps(from.height, to.height);
  const uint64_t sizes[] = {work, 4 * w, sizeof(ColumnTaps) * w, 16 * plan.pairs, 4 * span, 2 * htaps, 2 * vtaps};
  uint64_t total = 0;
  for (uint64_t size : sizes) total += Scratch::piece_size(size);
  Scratch scratch(total);
  if (!scratch.ok()) return false;
  const RowWriter writer(s, scratch.take(work));
  uint8_t* out = scratch.take(4 * w);
  ColumnTaps* columns = reinterpret_cast<ColumnTaps*>(scratch.take(sizeof(ColumnTaps) * w));
  uint16_t* hweights = reinterpret_cast<uint16_t*>(scratch.take(16 * plan.pairs));
  uint8_t* vrow = scratch.take(4 * span);
  uint16_t* taps = reinterpret_cast<uint16_t*>(scratch.take(2 * htaps));
  uint16_t* vweights = reinterpret_cast<uint16_t*>(scratch.take(2 * vtaps));

  uint16_t* hw = hweights;
  for (uint64_t k = 0; k < w; k++) {
    uint32_t first;
    const uint32_t n = smooth_taps(v.x0 - to.x + k, from.width, to.width, &first, taps);
    columns[k] = {static_cast<uint32_t>(first - plan.lo), (n + 1) / 2};
    for (uint32_t t = 0; t < 2 * columns[k].pairs; t++, hw += 4) {
      const uint16_t weight = t < n ? taps[t] : 0;
      hw[0] = hw[1] = hw[2] = hw[3] = weight;
    }
  }
  // The pad pixels past the source's last column meet only zero weights; zero, so nothing
  // uninitialised is read.
  bn_memset(vrow + 4 * read, 0, 4 * (span - read));

  for (int64_t y = v.y0; y < v.y1; y++) {
    uint32_t first;
    const uint32_t n = smooth_taps(y - to.y, from.height, to.height, &first, vweights);
    vertical_pass(picture_at(p, from.x + plan.lo, from.y + first), p.pitch, vweights, n, read, vrow);
    horizontal_pass(vrow, columns, hweights, w, out);
    if (blend == Blend::copy) unpremultiply_row(out, w);
    writer.put(v.x0, y, w, out, blend == Blend::copy ? RowBlend::copy : RowBlend::over_premultiplied);
  }
  return true;
}

}  // namespace

Picture picture_of(const png::Image& image) {
  return {image.pixels.data(), image.pixels.size(), image.width, image.height, uint64_t(image.width) * 4};
}

bool clear(const Surface& surface, const Rect& rect, Colour colour) {
  if (!surface_fits(surface) || !rect_fits(rect)) return false;
  const Bounds b = intersect(bounds_of(surface), rect);
  if (b.empty()) return true;
  const uint32_t bpp = bytes_per_pixel(surface.format);
  uint8_t pixel[4];
  encode_colour(surface.format, colour, pixel);
  // The first row pixel by pixel, the others copies of it.
  uint8_t* first = surface.pixels + uint64_t(b.y0) * surface.pitch + uint64_t(b.x0) * bpp;
  for (uint64_t k = 0; k < b.width(); k++) __builtin_memcpy(first + k * bpp, pixel, bpp);
  for (int64_t y = b.y0 + 1; y < b.y1; y++) bn_memcpy(first + uint64_t(y - b.y0) * surface.pitch, first, b.width() * bpp);
  return true;
}

bool draw_clipped(const Surface& s, const Picture& p, const Rect& from, const Rect& to, const Bounds& clip,
                  Blend blend, Filter filter) {
  const Bounds v = intersect(clip, to);
  if (v.empty() || from.width == 0 || from.height == 0) return true;
  if (from.width == to.width && from.height == to.height) return draw_unscaled(s, p, from, to, v, blend);
  if (filter == Filter::nearest) return draw_nearest(s, p, from, to, v, blend);
  return draw_smooth(s, p, from, to, v, blend);
}

bool draw(const Surface& surface, const Picture& picture, const Rect& from, const Rect& to, Blend blend,
          Filter filter) {
  if (!surface_fits(surface) || !picture_fits(picture) || !rect_fits(from) || !rect_fits(to)) return false;
  if (from.x < 0 || from.y < 0 || from.x + from.width > int64_t(picture.width) ||
      from.y + from.height > int64_t(picture.height)) {
    return false;
  }
  return draw_clipped(surface, picture, from, to, bounds_of(surface), blend, filter);
}

}  // namespace draw
}  // namespace bn
