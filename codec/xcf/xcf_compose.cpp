// Composing rows of layer pixels onto the canvas: the straight-alpha over operator of
// alpha_over_pixel, pixel for pixel the same result, with its divisions by the result alpha done
// by multiplication with a reciprocal, and its per-channel terms looked up while the pair of
// alphas stays the same (a layer of constant opacity over an opaque canvas): first two tables
// of terms, and for long runs the grid of all 256 x 256 results.
#include "codec/xcf/xcf_structure.h"
#include "crt/alloc.h"

namespace bn {
namespace png {

namespace {

// kReciprocal[d] = ceil(2^32 / d) for d = 1..255 (entry 0 unused). For every n below 2^17,
// (n x kReciprocal[d]) >> 32 equals n / d: the product overshoots n / d by less than
// n / 2^32 < 2^-15, which is less than the 1 / d that separates n / d from the next integer.
// The over operator's numerators are below 255 x 255 + 255 x 255 + 128 < 2^17.
struct Reciprocals {
  uint64_t value[256];
  constexpr Reciprocals() : value() {
    for (uint64_t d = 1; d < 256; d++) value[d] = ((static_cast<uint64_t>(1) << 32) + d - 1) / d;
  }
};

constexpr Reciprocals kReciprocals;

inline void copy4(uint8_t* dst, const uint8_t* src) { __builtin_memcpy(dst, src, 4); }

inline uint8_t clamp255(uint32_t v) { return static_cast<uint8_t>(v > 255 ? 255 : v); }

// A pair seen on this many pixels in a row gets its terms tabulated.
const uint32_t kStreakForTable = 64;
// A tabulated pair used on this many more pixels gets the whole 256 x 256 grid of results.
const uint32_t kHitsForGrid = 16384;

}  // namespace

void XcfRowComposer::build(uint32_t sa, uint32_t da) {
  const uint32_t w = (255 - sa) * da;
  oa_ = sa + (w + 127) / 255;
  reciprocal_ = kReciprocals.value[oa_];
  for (uint32_t v = 0; v < 256; v++) {
    from_src_[v] = v * sa + oa_ / 2;
    from_dst_[v] = (v * w + 127) / 255;
  }
  key_ = (sa << 8) | da;
}

XcfRowComposer::~XcfRowComposer() {
  if (grid_ != nullptr) bn_free(grid_);
}

bool XcfRowComposer::build_grid() {
  if (grid_ == nullptr) {
    // Optional: without the memory the tables serve as before.
    grid_ = static_cast<uint8_t*>(bn_malloc(256 * 256));
    if (grid_ == nullptr) return false;
  }
  for (uint32_t s = 0; s < 256; s++) {
    for (uint32_t d = 0; d < 256; d++)
      grid_[(s << 8) | d] = clamp255(static_cast<uint32_t>(((from_src_[s] + from_dst_[d]) * reciprocal_) >> 32));
  }
  grid_key_ = key_;
  return true;
}

void XcfRowComposer::compose(uint8_t* dst, const uint8_t* src, size_t count) {
  const uint64_t* recip = kReciprocals.value;
  // The state is held in locals: every byte stored through dst may alias the members, which
  // would otherwise be reloaded after each store.
  uint32_t table_key = key_;
  uint32_t table_oa = oa_;
  uint64_t table_reciprocal = reciprocal_;
  const uint32_t* from_src = from_src_;
  const uint32_t* from_dst = from_dst_;
  uint32_t last_key = last_key_;
  uint32_t streak = streak_;
  uint32_t hits = table_hits_;
  const uint8_t* grid = grid_key_ == table_key ? grid_ : nullptr;
  for (size_t i = 0; i < count; i++, dst += 4, src += 4) {
    const uint32_t sa = src[3];
    const uint32_t da = dst[3];
    // The operator's own exits: an opaque source or a transparent destination is copied, a
    // transparent source over anything else changes nothing.
    if (sa == 255 || da == 0) {
      copy4(dst, src);
      continue;
    }
    if (sa == 0) continue;
    const uint32_t key = (sa << 8) | da;
    if (key == table_key && grid != nullptr) {
      const uint8_t out[4] = {grid[(src[0] << 8) | dst[0]], grid[(src[1] << 8) | dst[1]], grid[(src[2] << 8) | dst[2]],
                              static_cast<uint8_t>(table_oa)};
      copy4(dst, out);
      continue;
    }
    if (key == table_key) {
      if (++hits == kHitsForGrid && !grid_refused_) {
        if (build_grid())
          grid = grid_;
        else
          grid_refused_ = true;
      }
      const uint32_t r = from_src[src[0]] + from_dst[dst[0]];
      const uint32_t g = from_src[src[1]] + from_dst[dst[1]];
      const uint32_t b = from_src[src[2]] + from_dst[dst[2]];
      const uint8_t out[4] = {clamp255(static_cast<uint32_t>((r * table_reciprocal) >> 32)),
                              clamp255(static_cast<uint32_t>((g * table_reciprocal) >> 32)),
                              clamp255(static_cast<uint32_t>((b * table_reciprocal) >> 32)),
                              static_cast<uint8_t>(table_oa)};
      copy4(dst, out);
      continue;
    }
    streak = key == last_key ? streak + 1 : 0;
    last_key = key;
    if (streak >= kStreakForTable) {
      build(sa, da);
      table_key = key_;
      table_oa = oa_;
      table_reciprocal = reciprocal_;
      hits = 0;
      grid = nullptr;
    }
    const uint32_t w = (255 - sa) * da;
    const uint32_t oa = sa + (w + 127) / 255;
    const uint64_t rc = recip[oa];
    uint8_t out[4];
    for (int c = 0; c < 3; c++) {
      const uint32_t n = src[c] * sa + (dst[c] * w + 127) / 255 + oa / 2;
      out[c] = clamp255(static_cast<uint32_t>((n * rc) >> 32));
    }
    out[3] = static_cast<uint8_t>(oa);
    copy4(dst, out);
  }
  last_key_ = last_key;
  streak_ = streak;
  table_hits_ = hits;
}

void xcf_compose_row(uint8_t* dst, const uint8_t* src, size_t count) {
  XcfRowComposer composer;
  composer.compose(dst, src, count);
}

}  // namespace png
}  // namespace bn
