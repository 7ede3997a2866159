// libFuzzer target: the PNG reader on arbitrary bytes (checks in reader_check.h). The input is
// given a PNG signature so that every run reaches the chunk walk, and for inputs whose last
// byte is odd every chunk's CRC is made right, so that mutations reach the decoders behind the
// walk.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <vector>

#include "codec/bytes.h"
#include "codec/deflate/checksum.h"
#include "fuzz/reader_check.h"

namespace {

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Calls fn(position, length, type) for each whole chunk after the signature, up to IEND.
template <typename Fn>
void each_chunk(const std::vector<uint8_t>& file, Fn fn) {
  size_t pos = 8;
  while (file.size() >= pos + 12) {
    const uint32_t n = bn::load_be32(file.data() + pos);
    if (file.size() - pos - 12 < n) return;
    const uint32_t type = bn::load_be32(file.data() + pos + 4);
    fn(pos, n, type);
    if (type == bn::load_be32(reinterpret_cast<const uint8_t*>("IEND"))) return;
    pos += 12 + size_t(n);
  }
}

void set_crc(std::vector<uint8_t>& file, size_t pos, uint32_t n) {
  bn::store_be32(file.data() + pos + 8 + n, bn::png::crc32_update(0, file.data() + pos + 4, 4 + size_t(n)));
}

void repair_crcs(std::vector<uint8_t>& file) {
  each_chunk(file, [&](size_t pos, uint32_t n, uint32_t) { set_crc(file, pos, n); });
}

// An animated file's canvas (IHDR), and the file with every frame moved to the top left corner
// of a canvas just large enough for the largest: each frame still lies on it and decodes alike.
// When even that canvas is beyond the data, there is no such copy; when one frame alone is, the
// file cannot decode (each inflated byte makes at most one pixel). A still image has no canvas
// of its own.
bnfuzz::Canvas png_canvas(const uint8_t* data, size_t size) {
  bnfuzz::Canvas canvas;
  std::vector<uint8_t> file(data, data + size);
  const uint32_t kIHDR = bn::load_be32(reinterpret_cast<const uint8_t*>("IHDR"));
  const uint32_t kfcTL = bn::load_be32(reinterpret_cast<const uint8_t*>("fcTL"));
  if (size < 33 || bn::load_be32(data + 8) != 13 || bn::load_be32(data + 12) != kIHDR) return canvas;
  uint32_t width = 0, height = 0;
  uint64_t largest = 0;
  each_chunk(file, [&](size_t pos, uint32_t n, uint32_t type) {
    if (type != kfcTL || n != 26) return;
    uint8_t* d = file.data() + pos + 8;
    width = std::max(width, bn::load_be32(d + 4));
    height = std::max(height, bn::load_be32(d + 8));
    largest = std::max(largest, uint64_t(bn::load_be32(d + 4)) * bn::load_be32(d + 8));
    bn::store_be32(d + 12, 0);
    bn::store_be32(d + 16, 0);
    set_crc(file, pos, n);
  });
  if (width == 0) return canvas;
  canvas.bytes = bn::saturating_mul(uint64_t(bn::load_be32(data + 16)) * bn::load_be32(data + 20), 4);
  canvas.undecodable = bn::saturating_mul(largest, 4) > bn::rgba_bytes_backed(size);
  if (uint64_t(width) * height * 4 > bn::rgba_bytes_backed(size)) return canvas;
  bn::store_be32(file.data() + 16, width);
  bn::store_be32(file.data() + 20, height);
  set_crc(file, 8, 13);
  canvas.shrunk = std::move(file);
  return canvas;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(kSignature, kSignature + 8);
  // Inputs that already start with the signature are taken as they are.
  if (size >= 8 && std::equal(data, data + 8, kSignature)) {
    file.assign(data, data + size);
  } else {
    file.insert(file.end(), data, data + size);
  }
  if (size > 0 && (data[size - 1] & 1)) repair_crcs(file);
  bnfuzz::check_reader("png_fuzz", bn::png::load_memory, file.data(), file.size(), png_canvas);
  return 0;
}
