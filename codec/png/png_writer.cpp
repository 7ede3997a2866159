#include "codec/png/png_writer.h"

#include "codec/bytes.h"
#include "codec/deflate/checksum.h"
#include "codec/image.h"
#include "crt/string.h"

namespace bn {
namespace png {
namespace {

const uint64_t kHigh = 0x8080808080808080ull;
const uint64_t kLow16 = 0x00FF00FF00FF00FFull;
const uint64_t kLow32 = 0x0000FFFF0000FFFFull;

uint64_t load_word(const uint8_t* p) {
  uint64_t v;
  __builtin_memcpy(&v, p, 8);
  return v;
}
uint64_t load_half(const uint8_t* p) {
  uint32_t v;
  __builtin_memcpy(&v, p, 4);
  return v;
}

// Byte-wise x - y modulo 256 in each of the eight lanes, with no borrow between lanes: the
// high bits are taken out so the subtraction cannot cross, then put back by the xor.
uint64_t sub_bytes(uint64_t x, uint64_t y) { return ((x | kHigh) - (y & ~kHigh)) ^ ((x ^ ~y) & kHigh); }

// |v| of each lane read as signed: negative lanes become ~v + 1, which never carries out of
// the lane (~v is at most 0x7F there).
uint64_t abs_bytes(uint64_t v) {
  uint64_t neg = (v & kHigh) >> 7;
  return (v ^ ((neg << 8) - neg)) + neg;  // (neg << 8) - neg is 0xFF in each negative lane
}

// Adjacent byte lanes added into 16-bit lanes: each at most 2 x 128 = 256, so 255 words can be
// summed before a lane could pass 65535.
uint64_t pair_sums(uint64_t v) { return (v & kLow16) + ((v >> 8) & kLow16); }
uint64_t lane_total(uint64_t acc) {
  acc = (acc & kLow32) + ((acc >> 16) & kLow32);
  return (acc & 0xFFFFFFFFull) + (acc >> 32);
}
const size_t kWordsPerFlush = 255;

uint32_t byte_cost(uint8_t v) { return v < 128 ? v : 256u - v; }

}  // namespace

RowCosts row_costs_bytewise(const uint8_t* cur, const uint8_t* prev, size_t len) {
  RowCosts c = {0, 0, 0};
  for (size_t i = 0; i < len; i++) {
    uint8_t left = i >= 4 ? cur[i - 4] : 0;
    c.none += byte_cost(cur[i]);
    c.sub += byte_cost(static_cast<uint8_t>(cur[i] - left));
    if (prev != nullptr) c.up += byte_cost(static_cast<uint8_t>(cur[i] - prev[i]));
  }
  return c;
}

// The three sums in one pass, eight bytes at a time. The left neighbour of the word at i is
// the word at i - 4; for the first word it is the first pixel shifted up (a left of 0). The
// inner loops are free of branches (no row above: a separate loop) so the compiler can run
// two words at once in vector registers.
namespace {

struct WordSums {
  uint64_t none = 0, sub = 0, up = 0;
  void add(uint64_t x, uint64_t left, uint64_t above) {
    none += pair_sums(abs_bytes(x));
    sub += pair_sums(abs_bytes(sub_bytes(x, left)));
    up += pair_sums(abs_bytes(sub_bytes(x, above)));
  }
  void flush_into(RowCosts& c) {
    c.none += lane_total(none);
    c.sub += lane_total(sub);
    c.up += lane_total(up);
    none = sub = up = 0;
  }
};

// Words [first, last) of a row; first >= 1 so every word has a left neighbour in the row.
void sum_words(const uint8_t* cur, const uint8_t* prev, size_t first, size_t last, RowCosts& c) {
  WordSums acc;
  while (first < last) {
    size_t end = last - first > kWordsPerFlush ? first + kWordsPerFlush : last;
    if (prev != nullptr) {
      for (size_t w = first; w < end; w++) {
        acc.add(load_word(cur + 8 * w), load_word(cur + 8 * w - 4), load_word(prev + 8 * w));
      }
    } else {
      for (size_t w = first; w < end; w++) {
        uint64_t x = load_word(cur + 8 * w);
        acc.none += pair_sums(abs_bytes(x));
        acc.sub += pair_sums(abs_bytes(sub_bytes(x, load_word(cur + 8 * w - 4))));
      }
    }
    acc.flush_into(c);
    first = end;
  }
}

}  // namespace

RowCosts row_costs_words(const uint8_t* cur, const uint8_t* prev, size_t len) {
  RowCosts c = {0, 0, 0};
  const size_t words = len / 8;
  WordSums acc;
  if (words > 0) {
    uint64_t x = load_word(cur);
    acc.add(x, x << 32, prev != nullptr ? load_word(prev) : x);  // without a row above, x - x
  }
  if (len % 8 != 0) {  // a last half word: len is a multiple of 4
    const size_t i = words * 8;
    uint64_t x = load_half(cur + i);
    uint64_t left = i == 0 ? 0 : load_half(cur + i - 4);
    uint64_t above = prev != nullptr ? load_half(prev + i) : x;
    acc.add(x, left, above);  // lanes 4 to 7 are 0 in all three and cost nothing
  }
  acc.flush_into(c);
  if (words > 1) sum_words(cur, prev, 1, words, c);
  if (prev == nullptr) c.up = 0;  // the first row has no Up; its sum above was of zeros
  return c;
}

#if defined(__SSE2__)
namespace {

typedef char Bytes16 __attribute__((vector_size(16)));
typedef unsigned char Octets16 __attribute__((vector_size(16)));  // wrapping differences
typedef long long Lanes2 __attribute__((vector_size(16)));

Octets16 load_block(const uint8_t* p) {
  Octets16 v;
  __builtin_memcpy(&v, p, 16);
  return v;
}

// Sum of |v| over 16 bytes read as signed: with the sign bit flipped a byte is v + 128, and
// psadbw adds |(v + 128) - 128| over each half.
Lanes2 block_cost(Octets16 v) {
  const Octets16 bias = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                         0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
  return reinterpret_cast<Lanes2>(
      __builtin_ia32_psadbw128(reinterpret_cast<Bytes16>(v ^ bias), reinterpret_cast<Bytes16>(bias)));
}

}  // namespace

// Sixteen bytes a step in vector registers; what is left after the last whole block (4, 8 or
// 12 bytes) goes through the word form's pieces.
RowCosts row_costs_vector(const uint8_t* cur, const uint8_t* prev, size_t len) {
  const size_t blocks = len / 16;
  Lanes2 none = {0, 0}, sub = {0, 0}, up = {0, 0};
  uint8_t first_left[16] = {0};  // the first pixel's left neighbour is 0
  __builtin_memcpy(first_left + 4, cur, 12);
  Octets16 x = load_block(cur);
  none += block_cost(x);
  sub += block_cost(x - load_block(first_left));
  if (prev != nullptr) {
    up += block_cost(x - load_block(prev));
    for (size_t b = 1; b < blocks; b++) {
      x = load_block(cur + 16 * b);
      none += block_cost(x);
      sub += block_cost(x - load_block(cur + 16 * b - 4));
      up += block_cost(x - load_block(prev + 16 * b));
    }
  } else {
    for (size_t b = 1; b < blocks; b++) {
      x = load_block(cur + 16 * b);
      none += block_cost(x);
      sub += block_cost(x - load_block(cur + 16 * b - 4));
    }
  }
  RowCosts c = {static_cast<uint64_t>(none[0] + none[1]), static_cast<uint64_t>(sub[0] + sub[1]),
                static_cast<uint64_t>(up[0] + up[1])};
  size_t i = blocks * 16;
  WordSums acc;
  for (; i + 8 <= len; i += 8) acc.add(load_word(cur + i), load_word(cur + i - 4), prev ? load_word(prev + i) : 0);
  if (i < len) acc.add(load_half(cur + i), load_half(cur + i - 4), prev ? load_half(prev + i) : 0);
  acc.flush_into(c);
  if (prev == nullptr) c.up = 0;
  return c;
}
#endif

RowCosts row_costs(const uint8_t* cur, const uint8_t* prev, size_t len) {
#if defined(__SSE2__)
  if (len >= 16) return row_costs_vector(cur, prev, len);
#endif
  return row_costs_words(cur, prev, len);
}

RowFilter choose_filter(const RowCosts& costs, bool has_prev) {
  if (has_prev && costs.up < costs.none && costs.up < costs.sub) return kFilterUp;
  if (costs.sub < costs.none) return kFilterSub;
  return kFilterNone;
}

bool png_layout(uint32_t width, uint32_t height, PngLayout& layout) {
  const uint64_t kFileLimit = 0xFFFFFFFFull;
  uint64_t row = 1 + 4 * static_cast<uint64_t>(width);
  // Beyond this the file could not be stored, and the sums below stay far from overflow.
  if (height == 0 || row > kFileLimit / height) return false;
  layout.filtered = row * height;
  layout.blocks = (layout.filtered + kStoredBlockMax - 1) / kStoredBlockMax;
  layout.zlib = 2 + layout.blocks * 5 + layout.filtered + 4;
  layout.chunks = (layout.zlib + kIdatChunkMax - 1) / kIdatChunkMax;
  layout.idat_bytes = layout.zlib + layout.chunks * 12;
  layout.file_bytes = 8 + 25 + layout.idat_bytes + 12;
  return layout.file_bytes <= kFileLimit;
}

namespace {

void filter_row(RowFilter filter, const uint8_t* __restrict cur, const uint8_t* __restrict prev,
                size_t len, uint8_t* __restrict dst) {
  dst[0] = filter;
  dst++;
  switch (filter) {
    case kFilterNone:
      bn_memcpy(dst, cur, len);
      break;
    case kFilterSub:
      for (size_t i = 0; i < 4; i++) dst[i] = cur[i];
      for (size_t i = 4; i < len; i++) dst[i] = static_cast<uint8_t>(cur[i] - cur[i - 4]);
      break;
    case kFilterUp:
      for (size_t i = 0; i < len; i++) dst[i] = static_cast<uint8_t>(cur[i] - prev[i]);
      break;
  }
}

// Lays the zlib stream into IDAT chunks as it is produced. The stream's bytes go to out in
// order; a chunk's length and type are written when its first byte arrives and its CRC when it
// is full, so the whole sequence is built in one pass. The CRC is taken over each row's bytes
// right after they are written, while they are still in cache.
class IdatBuilder {
 public:
  IdatBuilder(uint8_t* out, const PngLayout& layout)
      : out_(out), zlib_left_(layout.zlib), filtered_left_(layout.filtered) {}

  void put_zlib(const uint8_t* src, size_t n) {
    while (n > 0) {
      open_chunk();
      size_t take = n < chunk_left_ ? n : static_cast<size_t>(chunk_left_);
      bn_memcpy(out_, src, take);
      advance(take);
      src += take;
      n -= take;
    }
  }

  // Where a row of n filtered bytes can be written in one piece, or null when the row would
  // cross the end of a stored block or of a chunk.
  uint8_t* direct_row(size_t n) {
    open_block();
    open_chunk();
    if (n > block_left_ || n > chunk_left_) return nullptr;
    return out_;
  }
  void commit_direct_row(size_t n) {
    adler_ = adler32_update(adler_, out_, n);
    advance(n);
    block_left_ -= n;
    filtered_left_ -= n;
    checksum_pending();
  }

  // The plain path: filtered bytes from a separate buffer, cut at block and chunk ends.
  void put_filtered(const uint8_t* src, size_t n) {
    adler_ = adler32_update(adler_, src, n);
    while (n > 0) {
      open_block();
      size_t take = n < block_left_ ? n : static_cast<size_t>(block_left_);
      put_zlib(src, take);
      block_left_ -= take;
      filtered_left_ -= take;
      src += take;
      n -= take;
    }
    checksum_pending();
  }

  // The Adler-32 trailer, the last CRC, and IEND.
  void finish() {
    uint8_t trailer[4];
    store_be32(trailer, adler_);
    put_zlib(trailer, 4);
    close_chunk();
    static const uint8_t kIend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    bn_memcpy(out_, kIend, 12);
    out_ += 12;
  }

 private:
  void open_chunk() {
    if (chunk_left_ > 0) return;
    if (in_chunk_) close_chunk();
    chunk_left_ = zlib_left_ < kIdatChunkMax ? zlib_left_ : kIdatChunkMax;
    store_be32(out_, static_cast<uint32_t>(chunk_left_));
    out_[4] = 'I';
    out_[5] = 'D';
    out_[6] = 'A';
    out_[7] = 'T';
    crc_from_ = out_ + 4;
    crc_ = 0;
    out_ += 8;
    in_chunk_ = true;
  }
  void close_chunk() {
    checksum_pending();
    store_be32(out_, crc_);
    out_ += 4;
    in_chunk_ = false;
  }
  void checksum_pending() {
    crc_ = crc32_update(crc_, crc_from_, static_cast<size_t>(out_ - crc_from_));
    crc_from_ = out_;
  }
  void open_block() {
    if (block_left_ > 0) return;
    block_left_ = filtered_left_ < kStoredBlockMax ? filtered_left_ : kStoredBlockMax;
    uint8_t header[5];
    header[0] = filtered_left_ <= kStoredBlockMax ? 0x01 : 0x00;  // BFINAL on the last block
    store_le16(header + 1, static_cast<uint16_t>(block_left_));
    store_le16(header + 3, static_cast<uint16_t>(block_left_ ^ 0xFFFF));
    put_zlib(header, 5);
  }
  void advance(size_t n) {
    out_ += n;
    chunk_left_ -= n;
    zlib_left_ -= n;
  }

  uint8_t* out_;
  uint64_t zlib_left_;
  uint64_t filtered_left_;
  uint64_t chunk_left_ = 0;
  uint64_t block_left_ = 0;
  bool in_chunk_ = false;
  const uint8_t* crc_from_ = nullptr;
  uint32_t crc_ = 0;
  uint32_t adler_ = 1;
};

}  // namespace

bool build_png_idat(const uint8_t* rgba, uint32_t width, uint32_t height, bn::vector<uint8_t>& out,
                    bool direct) {
  PngLayout layout;
  if (rgba == nullptr || width == 0 || !png_layout(width, height, layout)) return false;
  const size_t len = static_cast<size_t>(width) * 4;
  bn::vector<uint8_t> scratch;
  if (!out.try_resize_for_overwrite(static_cast<size_t>(layout.idat_bytes + 12)) ||
      !scratch.try_resize_for_overwrite(len + 1)) {
    out.reset();
    return false;
  }
  IdatBuilder builder(out.data(), layout);
  static const uint8_t kZlibHeader[2] = {0x78, 0x01};  // deflate, 32 KiB window; 0x7801 % 31 == 0
  builder.put_zlib(kZlibHeader, 2);
  const uint8_t* prev = nullptr;
  for (uint32_t y = 0; y < height; y++) {
    const uint8_t* cur = rgba + static_cast<size_t>(y) * len;
    RowFilter filter = choose_filter(row_costs(cur, prev, len), prev != nullptr);
    uint8_t* dst = direct ? builder.direct_row(len + 1) : nullptr;
    if (dst != nullptr) {
      filter_row(filter, cur, prev, len, dst);
      builder.commit_direct_row(len + 1);
    } else {
      filter_row(filter, cur, prev, len, scratch.data());
      builder.put_filtered(scratch.data(), len + 1);
    }
    prev = cur;
  }
  builder.finish();
  return true;
}

bool write_chunk(BNFSFile* file, const char* type, const uint8_t* data, size_t len) {
  if (static_cast<uint64_t>(len) > 0xFFFFFFFFull || (data == nullptr && len != 0)) return false;
  const uint8_t* type_bytes = reinterpret_cast<const uint8_t*>(type);
  uint32_t crc = crc32_update(0, type_bytes, 4);
  if (len != 0) crc = crc32_update(crc, data, len);
  uint8_t length_field[4];
  uint8_t crc_field[4];
  store_be32(length_field, static_cast<uint32_t>(len));
  store_be32(crc_field, crc);
  if (bnfs_fwrite(length_field, 1, 4, file) != 4) return false;
  if (bnfs_fwrite(type_bytes, 1, 4, file) != 4) return false;
  if (len != 0 && bnfs_fwrite(data, 1, len, file) != len) return false;
  return bnfs_fwrite(crc_field, 1, 4, file) == 4;
}

// The pixels are filtered and laid out as IDAT chunks before the file is opened, so a picture
// too large to store, or a refused buffer, leaves no file behind. The chunks and IEND then go
// to the file layer in one write, so its buffer grows once.
bool save_png_rgba8_file(const char* path, const uint8_t* rgba, int width, int height) {
  if (path == nullptr || rgba == nullptr || width <= 0 || height <= 0) return false;
  bn::vector<uint8_t> idat;
  if (!build_png_idat(rgba, static_cast<uint32_t>(width), static_cast<uint32_t>(height), idat)) return false;
  BNFSFile* file = bnfs_fopen(path, "wb");
  if (file == nullptr) return false;
  uint8_t ihdr[13];
  store_be32(ihdr, static_cast<uint32_t>(width));
  store_be32(ihdr + 4, static_cast<uint32_t>(height));
  ihdr[8] = 8;   // bit depth
  ihdr[9] = 6;   // RGBA
  ihdr[10] = 0;  // deflate
  ihdr[11] = 0;  // adaptive filtering
  ihdr[12] = 0;  // not interlaced
  bool ok = bnfs_fwrite(kSignature, 1, 8, file) == 8 && write_chunk(file, "IHDR", ihdr, 13) &&
            bnfs_fwrite(idat.data(), 1, idat.size(), file) == idat.size();
  idat.reset();
  bool closed = bnfs_fclose(file) == 0;
  return ok && closed;
}

}  // namespace png
}  // namespace bn
