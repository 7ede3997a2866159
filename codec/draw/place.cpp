// The placement modes: each is a rectangle for draw_clipped (tile: copies from the area's
// corner), clipped to the area.
#include "codec/draw/draw.h"
#include "codec/draw/draw_paths.h"
#include "crt/string.h"

namespace bn {
namespace draw {
namespace {

// The corner of size centred in the area's side [at, at + extent): rounded towards the top
// left when the difference is odd, negative when size is larger.
int64_t centred(int64_t at, int64_t extent, int64_t size) {
  const int64_t slack = extent - size;
  return at + (slack >= 0 ? slack / 2 : -((1 - slack) / 2));
}

// n x m / q to the nearest integer, at least 1 (q > 0; every product below 2^63 here, since
// pictures are at most 2^32 and areas 2^24 a side).
int64_t scaled(uint64_t n, uint64_t m, uint64_t q) {
  const uint64_t v = (2 * n * m + q) / (2 * q);
  return v == 0 ? 1 : static_cast<int64_t>(v);
}

}  // namespace

bool placement_from_name(const char* name, Placement* out) {
  static const struct {
    const char* name;
    Placement placement;
  } kNames[] = {{"centre", Placement::centre}, {"center", Placement::centre}, {"fit", Placement::fit},
                {"fill", Placement::fill},     {"stretch", Placement::stretch}, {"tile", Placement::tile}};
  for (const auto& entry : kNames) {
    if (name != nullptr && bn_strcmp(name, entry.name) == 0) {
      *out = entry.placement;
      return true;
    }
  }
  return false;
}

bool placement_rect(uint32_t pw, uint32_t ph, const Rect& area, Placement placement, Rect* out) {
  if (!rect_fits(area)) return false;
  int64_t w = pw, h = ph;
  const uint64_t aw = area.width, ah = area.height;
  switch (placement) {
    case Placement::centre:
      break;
    case Placement::tile:
      *out = {area.x, area.y, w, h};
      return true;
    case Placement::stretch:
      *out = area;
      return true;
    case Placement::fit:
    case Placement::fill: {
      if (pw == 0 || ph == 0 || aw == 0 || ah == 0) {
        w = h = 0;
        break;
      }
      // The picture is wider than the area, in proportion, when pw / ph >= aw / ah.
      const bool wider = uint64_t(pw) * ah >= uint64_t(ph) * aw;
      if (wider == (placement == Placement::fit)) {
        w = aw;
        h = scaled(ph, aw, pw);
      } else {
        h = ah;
        w = scaled(pw, ah, ph);
      }
      break;
    }
  }
  *out = {centred(area.x, area.width, w), centred(area.y, area.height, h), w, h};
  return true;
}

bool place(const Surface& surface, const Picture& picture, const Rect& area, Placement placement, Blend blend,
           Filter filter) {
  if (!surface_fits(surface) || !picture_fits(picture) || !rect_fits(area)) return false;
  Rect to;
  if (!placement_rect(picture.width, picture.height, area, placement, &to)) return false;
  const Bounds clip = intersect(bounds_of(surface), area);
  if (placement == Placement::tile) return draw_tiles(surface, picture, area.x, area.y, clip, blend);
  if (!rect_fits(to)) return false;
  const Rect from = {0, 0, picture.width, picture.height};
  if (!rect_fits(from)) return false;
  return draw_clipped(surface, picture, from, to, clip, blend, filter);
}

}  // namespace draw
}  // namespace bn
