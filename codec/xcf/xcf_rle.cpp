// XCF RLE tiles. The channels of a tile are stored one after another, each a sequence of runs:
//   opcode 0..126   one value byte, b + 1 copies;
//   opcode 127      16-bit count n >= 1 and one value byte, n copies;
//   opcode 128      16-bit count n >= 1 and n literal bytes;
//   opcode 129..255 256 - b literal bytes.
// A run never crosses into the next channel. Runs are decoded into one plane per channel, where
// each is a contiguous fill or copy, and the planes are then interleaved: much faster than
// scattering every byte at the pixel stride.
#include "codec/bytes.h"
#include "codec/xcf/xcf_structure.h"
#include "crt/string.h"

namespace bn {
namespace png {

namespace {

// Short fills and copies are done as fixed-size stores that may run past the run's end into the
// plane's slack (later runs overwrite it); long ones, and copies whose source lacks the slack,
// take the exact length.
const uint32_t kShortFill = 16;
const uint32_t kShortCopy = 32;
static_assert(kXcfPlaneSlack >= kShortCopy && kXcfPlaneSlack >= kShortFill, "plane slack too small");

inline void fill_plane(uint8_t* dst, uint32_t n, uint8_t value) {
  if (n <= kShortFill) {
    const uint64_t v = 0x0101010101010101ull * value;
    __builtin_memcpy(dst, &v, 8);
    __builtin_memcpy(dst + 8, &v, 8);
  } else {
    bn_memset(dst, value, n);
  }
}

inline void copy_plane(uint8_t* dst, const uint8_t* src, uint32_t n, size_t src_left) {
  if (n <= kShortCopy && src_left >= kShortCopy)
    __builtin_memcpy(dst, src, kShortCopy);
  else
    bn_memcpy(dst, src, n);
}

}  // namespace

#if BN_REFUSAL_REASONS
// Refusals here see only the tile's bytes; the caller places them at the tile's offset.
constexpr char kRunPastChannel[] = "RLE run past the channel";
constexpr char kEmptyRun[] = "RLE run of zero length";
#endif

bool xcf_decode_rle_planes(const uint8_t* src, size_t len, uint32_t pixel_count, uint32_t bpp, uint8_t* planes,
                           size_t plane_stride) {
  size_t p = 0;  // one read position through all channels
  for (uint32_t ch = 0; ch < bpp; ch++) {
    uint8_t* plane = planes + ch * plane_stride;
    uint32_t done = 0;
    while (done < pixel_count) {
      if (p >= len) return BN_REFUSED(kXcfRleCutShort, kNoOffset);  // the data ended inside the channel
      const uint32_t b = src[p];
      const uint32_t remaining = pixel_count - done;
      uint32_t n;
      if (b <= 126) {
        n = b + 1;
        if (!available(len, p + 1, 1)) return BN_REFUSED(kXcfRleCutShort, kNoOffset);
        if (n > remaining) return BN_REFUSED(kRunPastChannel, kNoOffset);
        fill_plane(plane + done, n, src[p + 1]);
        p += 2;
      } else if (b == 127) {
        if (!available(len, p + 1, 3)) return BN_REFUSED(kXcfRleCutShort, kNoOffset);
        n = load_be16(src + p + 1);
        if (n == 0) return BN_REFUSED(kEmptyRun, kNoOffset);
        if (n > remaining) return BN_REFUSED(kRunPastChannel, kNoOffset);
        fill_plane(plane + done, n, src[p + 3]);
        p += 4;
      } else if (b == 128) {
        if (!available(len, p + 1, 2)) return BN_REFUSED(kXcfRleCutShort, kNoOffset);
        n = load_be16(src + p + 1);
        if (n == 0) return BN_REFUSED(kEmptyRun, kNoOffset);
        if (n > remaining) return BN_REFUSED(kRunPastChannel, kNoOffset);
        if (!available(len, p + 3, n)) return BN_REFUSED(kXcfRleCutShort, kNoOffset);
        copy_plane(plane + done, src + p + 3, n, len - (p + 3));
        p += 3 + n;
      } else {
        n = 256 - b;
        if (n > remaining) return BN_REFUSED(kRunPastChannel, kNoOffset);
        if (!available(len, p + 1, n)) return BN_REFUSED(kXcfRleCutShort, kNoOffset);
        copy_plane(plane + done, src + p + 1, n, len - (p + 1));
        p += 1 + n;
      }
      done += n;
    }
  }
  // Bytes after the last channel's last run are not looked at.
  return true;
}

bool xcf_decode_rle_tile(const uint8_t* src, size_t len, uint32_t pixel_count, uint32_t bpp,
                         bn::vector<uint8_t>& out) {
  const uint64_t total = static_cast<uint64_t>(pixel_count) * bpp;
  const uint64_t stride = static_cast<uint64_t>(pixel_count) + kXcfPlaneSlack;
  bn::vector<uint8_t> planes;
  if (!out.try_resize(static_cast<size_t>(total))) return BN_REFUSED_ALLOCATION(total);
  if (!planes.try_resize_for_overwrite(static_cast<size_t>(stride * bpp))) return BN_REFUSED_ALLOCATION(stride * bpp);
  if (!xcf_decode_rle_planes(src, len, pixel_count, bpp, planes.data(), static_cast<size_t>(stride))) return false;
  uint8_t* o = out.data();
  for (uint32_t ch = 0; ch < bpp; ch++) {
    const uint8_t* plane = planes.data() + ch * stride;
    for (uint32_t k = 0; k < pixel_count; k++) o[static_cast<size_t>(k) * bpp + ch] = plane[k];
  }
  return true;
}

}  // namespace png
}  // namespace bn
