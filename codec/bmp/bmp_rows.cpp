/*
 * Turns stored BMP rows into RGBA8, one row a call; the caller must have made sure that the row's
 * bytes and 4 * width output bytes are there. The indexed converters write the whole row and judge
 * its indices only at the end; after a failure bmp_index_outside walks the row again to find the
 * place. For masked pixels the BmpMaskedRows constructor picks a path by the shape of the masks,
 * and convert() follows it for each row. The tables and the plain path both rest on
 * scale_masked_sample, and the byte path can skip it because an 8-bit sample scales to itself.
 */
#include "codec/bmp/bmp_reader.h"
#include "codec/bytes.h"
#include "codec/pixel_rows.h"

namespace bn {
namespace png {

namespace {

// __builtin_ctz is undefined for 0, so a zero mask is answered apart.
uint32_t lowest_bit(uint32_t mask) { return mask == 0 ? 0 : static_cast<uint32_t>(__builtin_ctz(mask)); }

// Set bits of a mask. Written out: __builtin_popcount becomes a libgcc call without -mpopcnt,
// and the freestanding library links no libgcc.
uint32_t set_bits(uint32_t v) {
  // Counts bits in pairs, then nibbles, then bytes; the multiplication adds the four bytes into
  // the top one. 0x7C00 becomes 0x6800, 0x3200, 0x0500, and the result is 5.
  v = v - ((v >> 1) & 0x55555555u);
  v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
  v = (v + (v >> 4)) & 0x0F0F0F0Fu;
  return (v * 0x01010101u) >> 24;
}

// Copies in memory order and needs no alignment of out; on a little-endian machine the low byte of
// rgba, red, comes first.
inline void put_rgba(uint8_t* out, uint32_t rgba) { __builtin_memcpy(out, &rgba, 4); }

// Alpha of a bit-field pixel: an alpha mask of 0 means the file has no alpha channel.
inline uint8_t masked_alpha(uint32_t value, uint32_t mask) {
  return mask == 0 ? 255 : scale_masked_sample(value, mask);
}

inline uint32_t load_pixel(const uint8_t* p, uint32_t bits) { return bits == 16 ? load_le16(p) : load_le32(p); }

}  // namespace

uint8_t scale_masked_sample(uint32_t value, uint32_t mask) {
  if (mask == 0) return 0;
  const uint32_t shift = lowest_bit(mask);
  const uint32_t n = set_bits(mask);
  const uint64_t max = n == 32 ? 0xFFFFFFFFu : (static_cast<uint64_t>(1) << n) - 1;
  const uint64_t sample = (value & mask) >> shift;
  // Adding half of max rounds to nearest: a 5-bit sample of 16 gives (4080 + 15) / 31 = 132. The
  // product needs 64 bits when the mask is wide.
  return static_cast<uint8_t>((sample * 255 + max / 2) / max);
}

bool bmp_row_indexed1(const uint8_t* src, uint32_t width, const BmpPalette& palette, uint8_t* out) {
  uint32_t worst = 0;
  for (uint32_t x = 0; x < width; x++) {
    const uint32_t index = (src[x >> 3] >> (7 - (x & 7))) & 1;
    // OR serves as the maximum because an index is only 0 or 1.
    worst |= index;
    put_rgba(out + 4 * static_cast<size_t>(x), palette.rgba[index]);
  }
  return worst < palette.count;
}

bool bmp_row_indexed4(const uint8_t* src, uint32_t width, const BmpPalette& palette, uint8_t* out) {
  uint32_t worst = 0;
  for (uint32_t x = 0; x < width; x++) {
    const uint8_t byte = src[x >> 1];
    const uint32_t index = (x & 1) ? (byte & 0x0F) : (byte >> 4);
    if (index > worst) worst = index;
    // Looked up before the verdict: a 4-bit index stays inside the 256 entries even when it is
    // beyond count.
    put_rgba(out + 4 * static_cast<size_t>(x), palette.rgba[index]);
  }
  return worst < palette.count;
}

bool bmp_row_indexed8(const uint8_t* src, uint32_t width, const BmpPalette& palette, uint8_t* out) {
  uint32_t worst = 0;
  for (uint32_t x = 0; x < width; x++) {
    const uint32_t index = src[x];
    if (index > worst) worst = index;
    put_rgba(out + 4 * static_cast<size_t>(x), palette.rgba[index]);
  }
  return worst < palette.count;
}

uint64_t bmp_index_outside(const uint8_t* src, uint32_t width, uint32_t bits_per_pixel, const BmpPalette& palette) {
  for (uint32_t x = 0; x < width; x++) {
    // One formula for 1, 4 and 8 bits. At 4 bits, pixel 3 starts at bit 12: byte 1, shift 0, the
    // low nibble. The product is 64-bit because width * 8 can pass 32 bits.
    const uint64_t bit = static_cast<uint64_t>(x) * bits_per_pixel;
    const uint32_t byte = src[bit / 8];
    // Pixels fill a byte from its most significant bit down.
    const uint32_t shift = 8 - bits_per_pixel - static_cast<uint32_t>(bit % 8);
    const uint32_t index = (byte >> shift) & ((1u << bits_per_pixel) - 1);
    if (index >= palette.count) return bit / 8;
  }
  return 0;
}

void bmp_row_bgr24(const uint8_t* src, uint32_t width, uint8_t* out) { bgr24_to_rgba8(src, width, out); }

BmpMaskedRows::BmpMaskedRows(const BmpMasks& masks, uint32_t bits_per_pixel)
    : masks_(masks), bits_(bits_per_pixel), kind_(Kind::kPlain), low_bit_(), table_() {
  // The loader builds this object for indexed and 24-bit images too, where there is nothing to
  // prepare.
  if (bits_per_pixel != 16 && bits_per_pixel != 32) return;
  const uint32_t m[4] = {masks.red, masks.green, masks.blue, masks.alpha};
  bool bytes = bits_per_pixel == 32;
  bool tables = true;
  for (int c = 0; c < 4; c++) {
    const uint32_t low = lowest_bit(m[c]);
    // Shifted down, the mask must be exactly 0xFF and start on a byte boundary. The table test
    // below is looser: 0x07E0 gives 0x3F and passes, while a 10-bit mask gives 0x3FF and leaves
    // the plain path.
    if (m[c] != 0 && (m[c] >> low != 0xFF || low % 8 != 0)) bytes = false;
    if ((m[c] >> low) > 0xFF) tables = false;
    low_bit_[c] = low;
  }
  if (bytes) {
    kind_ = Kind::kBytes32;
  } else if (tables) {
    kind_ = Kind::kTables;
    for (int c = 0; c < 4; c++) {
      for (uint32_t s = 0; s < 256; s++) {
        // The table is indexed by the raw sample; feeding it back at its bit position gives the
        // value scale_masked_sample computes for any pixel with that sample.
        const uint32_t value = (s << low_bit_[c]) & m[c];
        // Entries above the largest sample are filled but never looked up: a 5-bit mask yields
        // samples 0 to 31 only.
        table_[c][s] = (c == 3 && m[c] == 0) ? 255 : scale_masked_sample(value, m[c]);
      }
    }
  }
}

uint8_t BmpMaskedRows::convert(const uint8_t* src, uint32_t width, uint8_t* out) const {
  switch (kind_) {
    case Kind::kBytes32: return convert_bytes32(src, width, out);
    case Kind::kTables: return convert_tables(src, width, out);
    case Kind::kPlain: break;
  }
  return convert_plain(masks_, bits_, src, width, out);
}

uint8_t BmpMaskedRows::convert_bytes32(const uint8_t* src, uint32_t width, uint8_t* out) const {
  const uint32_t rs = low_bit_[0], gs = low_bit_[1], bs = low_bit_[2], as = low_bit_[3];
  // A zero mask gives 0 for a colour channel and 255 for alpha; keep/force pick that per channel.
  const uint32_t rkeep = masks_.red ? 0xFF : 0, gkeep = masks_.green ? 0xFF : 0, bkeep = masks_.blue ? 0xFF : 0;
  const uint32_t akeep = masks_.alpha ? 0xFF : 0, aforce = masks_.alpha ? 0 : 0xFF;
  uint32_t alpha_or = 0;
  for (uint32_t x = 0; x < width; x++) {
    uint32_t v;
    __builtin_memcpy(&v, src + 4 * static_cast<size_t>(x), 4);
    const uint32_t a = ((v >> as) & akeep) | aforce;
    alpha_or |= a;
    // With the default 32-bit masks, v = 0x80112233 gives red 0x11, green 0x22, blue 0x33 and
    // alpha 0x80, packed as 0x80332211.
    const uint32_t rgba = ((v >> rs) & rkeep) | (((v >> gs) & gkeep) << 8) | (((v >> bs) & bkeep) << 16) | (a << 24);
    put_rgba(out + 4 * static_cast<size_t>(x), rgba);
  }
  return static_cast<uint8_t>(alpha_or);
}

uint8_t BmpMaskedRows::convert_tables(const uint8_t* src, uint32_t width, uint8_t* out) const {
  const uint32_t step = bits_ / 8;
  uint32_t alpha_or = 0;
  for (uint32_t x = 0; x < width; x++) {
    const uint32_t v = load_pixel(src + step * static_cast<size_t>(x), bits_);
    uint8_t* o = out + 4 * static_cast<size_t>(x);
    // Masking before the shift keeps the index within the table; a zero mask selects entry 0,
    // which is 255 for alpha and 0 for a colour.
    o[0] = table_[0][(v & masks_.red) >> low_bit_[0]];
    o[1] = table_[1][(v & masks_.green) >> low_bit_[1]];
    o[2] = table_[2][(v & masks_.blue) >> low_bit_[2]];
    o[3] = table_[3][(v & masks_.alpha) >> low_bit_[3]];
    alpha_or |= o[3];
  }
  return static_cast<uint8_t>(alpha_or);
}

uint8_t BmpMaskedRows::convert_plain(const BmpMasks& masks, uint32_t bits_per_pixel, const uint8_t* src,
                                     uint32_t width, uint8_t* out) {
  const uint32_t step = bits_per_pixel / 8;
  uint32_t alpha_or = 0;
  for (uint32_t x = 0; x < width; x++) {
    const uint32_t v = load_pixel(src + step * static_cast<size_t>(x), bits_per_pixel);
    uint8_t* o = out + 4 * static_cast<size_t>(x);
    o[0] = scale_masked_sample(v, masks.red);
    o[1] = scale_masked_sample(v, masks.green);
    o[2] = scale_masked_sample(v, masks.blue);
    o[3] = masked_alpha(v, masks.alpha);
    alpha_or |= o[3];
  }
  return static_cast<uint8_t>(alpha_or);
}

}  // namespace png
}  // namespace bn
