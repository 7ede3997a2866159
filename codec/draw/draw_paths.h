// The drawing paths behind draw and place, on arguments already checked: from lies inside the
// picture, and clip inside the surface.
#pragma once
#include "codec/draw/destination.h"

namespace bn {
namespace draw {

// The from rectangle of the picture scaled to to, drawn where it meets clip.
bool draw_clipped(const Surface& surface, const Picture& picture, const Rect& from, const Rect& to, const Bounds& clip,
                  Blend blend, Filter filter);

// Unscaled copies of the picture from (origin_x, origin_y) on, over all of clip.
bool draw_tiles(const Surface& surface, const Picture& picture, int64_t origin_x, int64_t origin_y, const Bounds& clip,
                Blend blend);

}  // namespace draw
}  // namespace bn
