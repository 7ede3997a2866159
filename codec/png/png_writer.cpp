#include "codec/png/png_writer.h"

#include "codec/bytes.h"
#include "codec/deflate/checksum.h"
#include "codec/formats.h"
#include "codec/image.h"
#include "codec/refusal.h"
#include "codec/writers.h"
#include "crt/alloc.h"
#include "crt/string.h"
#include "runtime/bnfs_file.h"

namespace bn {
namespace png {

RowFilter choose_filter(const RowCosts& costs, bool has_prev) {
  if (has_prev && costs.up < costs.none && costs.up < costs.sub) return kFilterUp;
  if (costs.sub < costs.none) return kFilterSub;
  return kFilterNone;
}

bool png_layout(uint32_t width, uint32_t height, PngLayout& layout) {
  const uint64_t kFileLimit = BNFS_FILE_SIZE_MAX;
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

// The steps of a build: the fast forms, or the plain ones the tests hold them to.
struct Steps {
  RowCostsFn costs;
  FilterRowFn filter;
  ChecksumFn crc;
};

Choice<FilterRowFn> gFilterRowChoice;

// Lays out the file front to back. The zlib stream's bytes go into IDAT chunks as they are
// produced: a chunk's length and type are written when its first byte arrives and its CRC when
// it is full; a stored block's header when its first byte arrives. Filtered bytes are written
// by the caller straight into place, in pieces that end at block and chunk ends (room()). The
// CRC is taken over each row's bytes right after they are written, while they are in cache.
class FileBuilder {
 public:
  FileBuilder(uint8_t* out, const PngLayout& layout, ChecksumFn crc)
      : out_(out), zlib_left_(layout.zlib), filtered_left_(layout.filtered), crc_fn_(crc) {}

  // Small pieces of the stream: its header, block headers, the trailer.
  void put_zlib(const uint8_t* src, size_t n) {
    while (n > 0) {
      open_chunk();
      const size_t take = n < chunk_left_ ? n : static_cast<size_t>(chunk_left_);
      bn_memcpy(out_, src, take);
      advance(take);
      src += take;
      n -= take;
    }
  }

  // How many filtered bytes may be written at cursor() in one piece (at least 1 while any are
  // left to write), the next block and chunk opened first.
  size_t room() {
    open_block();
    open_chunk();
    return static_cast<size_t>(block_left_ < chunk_left_ ? block_left_ : chunk_left_);
  }
  uint8_t* cursor() const { return out_; }
  void commit(size_t n) {
    advance(n);
    block_left_ -= n;
    filtered_left_ -= n;
  }

  void checksum_pending() {
    crc_ = crc_fn_(crc_, crc_from_, static_cast<size_t>(out_ - crc_from_));
    crc_from_ = out_;
  }

  // The Adler-32 trailer, the last CRC, and IEND.
  void finish(uint32_t adler) {
    uint8_t trailer[4];
    store_be32(trailer, adler);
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
    bn_memcpy(out_ + 4, "IDAT", 4);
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
  ChecksumFn crc_fn_;
};

// The signature and the IHDR chunk: 33 bytes.
void put_header(uint8_t* out, uint32_t width, uint32_t height, ChecksumFn crc) {
  bn_memcpy(out, kSignature, 8);
  store_be32(out + 8, 13);
  bn_memcpy(out + 12, "IHDR", 4);
  store_be32(out + 16, width);
  store_be32(out + 20, height);
  out[24] = 8;  // bit depth
  out[25] = 6;  // RGBA
  out[26] = 0;  // deflate
  out[27] = 0;  // adaptive filtering
  out[28] = 0;  // not interlaced
  store_be32(out + 29, crc(0, out + 12, 17));
}

}  // namespace

// One pass per row: the three costs, then the chosen row's filter byte and filtered bytes
// written into place with Adler-32 folded in, cut where a stored block or a chunk ends.
void build_png_file(const uint8_t* rgba, uint32_t width, uint32_t height, const PngLayout& layout, uint8_t* out,
                    bool plain) {
  const Steps steps = plain ? Steps{row_costs_bytewise, filter_row_bytewise, crc32_update_bytewise}
                            : Steps{row_costs, choose(gFilterRowChoice, kFilterRowVariants), crc32_update};
  put_header(out, width, height, steps.crc);
  FileBuilder builder(out + 33, layout, steps.crc);
  static const uint8_t kZlibHeader[2] = {0x78, 0x01};  // deflate, 32 KiB window; 0x7801 % 31 == 0
  builder.put_zlib(kZlibHeader, 2);
  const size_t len = static_cast<size_t>(width) * 4;
  uint32_t adler = 1;
  const uint8_t* prev = nullptr;
  for (uint32_t y = 0; y < height; y++) {
    const uint8_t* cur = rgba + static_cast<size_t>(y) * len;
    const RowFilter filter = choose_filter(steps.costs(cur, prev, len), prev != nullptr);
    const uint8_t filter_byte = filter;
    builder.room();
    adler = steps.filter(kFilterNone, &filter_byte, nullptr, 0, 1, builder.cursor(), adler);
    builder.commit(1);
    for (size_t done = 0; done < len;) {
      size_t n = builder.room();
      if (n > len - done) n = len - done;
      adler = steps.filter(filter, cur, prev, done, done + n, builder.cursor(), adler);
      builder.commit(n);
      done += n;
    }
    builder.checksum_pending();
    prev = cur;
  }
  builder.finish(adler);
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

namespace {

// The whole file is built in memory before the file is opened, so a picture too large to
// store, or a refused buffer, leaves no file behind. It is built straight into the block the
// file layer then takes over as the stream's content: no copy between the two.
bool write_png_file(const char* path, const uint8_t* rgba, int width, int height) {
  if (path == nullptr || rgba == nullptr || width <= 0 || height <= 0) return false;
  PngLayout layout;
  if (!png_layout(static_cast<uint32_t>(width), static_cast<uint32_t>(height), layout)) {
    return BN_REFUSED(kFileTooLarge, kNoOffset);
  }
  uint8_t* bytes = static_cast<uint8_t*>(bn_malloc(static_cast<size_t>(layout.file_bytes)));
  if (bytes == nullptr) return BN_REFUSED_ALLOCATION(layout.file_bytes);
  build_png_file(rgba, static_cast<uint32_t>(width), static_cast<uint32_t>(height), layout, bytes);
  return store_file_block(path, bytes, static_cast<size_t>(layout.file_bytes));
}

}  // namespace

bool save_png_rgba8_file(const char* path, const uint8_t* rgba, int width, int height) {
  BN_BEGIN_REFUSALS(kPngName);
  const bool ok = write_png_file(path, rgba, width, height);
  if (ok) BN_CLEAR_REFUSAL();
  return ok;
}

}  // namespace png
}  // namespace bn
