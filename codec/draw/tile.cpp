// Tiling: each destination row is the picture's row repeated from the tiles' origin, built in
// one scratch row (or read in place when one copy covers it) and drawn unscaled.
#include "codec/draw/draw_paths.h"
#include "crt/string.h"

namespace bn {
namespace draw {

bool draw_tiles(const Surface& s, const Picture& p, int64_t origin_x, int64_t origin_y, const Bounds& clip,
                Blend blend) {
  if (clip.empty() || p.width == 0 || p.height == 0) return true;
  const uint64_t w = clip.width(), work = RowWriter::working_bytes(s, w);
  Scratch scratch(Scratch::piece_size(work) + Scratch::piece_size(4 * w));
  if (!scratch.ok()) return false;
  const RowWriter writer(s, scratch.take(work));
  uint8_t* row = scratch.take(4 * w);
  // clip lies right of and below the origin (it is inside the area), so these are not negative.
  const uint64_t phase = uint64_t(clip.x0 - origin_x) % p.width;
  for (int64_t y = clip.y0; y < clip.y1; y++) {
    const uint8_t* src = p.pixels + (uint64_t(y - origin_y) % p.height) * p.pitch;
    const uint8_t* line = src + 4 * phase;
    if (phase + w > p.width) {
      uint64_t k = 0, at = phase;
      while (k < w) {
        const uint64_t n = p.width - at < w - k ? p.width - at : w - k;
        bn_memcpy(row + 4 * k, src + 4 * at, 4 * n);
        k += n;
        at = 0;
      }
      line = row;
    }
    writer.put(clip.x0, y, w, line, blend == Blend::copy ? RowBlend::copy : RowBlend::over);
  }
  return true;
}

}  // namespace draw
}  // namespace bn
