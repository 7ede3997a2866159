// Hand-built PNG files for the cases no encoder writes: chunks with correct (or broken) CRCs
// around zlib streams made of stored blocks, so the bytes are plain to read in a test.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "codec/deflate/checksum.h"

namespace pngtest {

using Bytes = std::vector<uint8_t>;

inline void put_be32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}
inline void put_be16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}

// A zlib stream of stored blocks holding raw.
inline Bytes zlib_stored(const Bytes& raw) {
  Bytes z = {0x78, 0x01};
  size_t pos = 0;
  do {
    size_t n = raw.size() - pos;
    if (n > 65535) n = 65535;
    const bool last = pos + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<uint8_t>(n));
    z.push_back(static_cast<uint8_t>(n >> 8));
    z.push_back(static_cast<uint8_t>(~n));
    z.push_back(static_cast<uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
    pos += n;
  } while (pos < raw.size());
  put_be32(z, bn::png::adler32(raw.data(), raw.size()));
  return z;
}

inline Bytes ihdr_data(uint32_t w, uint32_t h, uint8_t depth, uint8_t color, uint8_t interlace = 0) {
  Bytes d;
  put_be32(d, w);
  put_be32(d, h);
  d.push_back(depth);
  d.push_back(color);
  d.push_back(0);
  d.push_back(0);
  d.push_back(interlace);
  return d;
}

inline Bytes fctl_data(uint32_t w, uint32_t h, uint32_t x, uint32_t y, uint8_t dispose = 0, uint8_t blend = 0) {
  Bytes d;
  put_be32(d, 0);  // sequence number, not checked
  put_be32(d, w);
  put_be32(d, h);
  put_be32(d, x);
  put_be32(d, y);
  put_be16(d, 1);
  put_be16(d, 10);
  d.push_back(dispose);
  d.push_back(blend);
  return d;
}

inline Bytes actl_data(uint32_t frames) {
  Bytes d;
  put_be32(d, frames);
  put_be32(d, 0);
  return d;
}

inline Bytes fdat_data(const Bytes& zlib) {
  Bytes d;
  put_be32(d, 0);
  d.insert(d.end(), zlib.begin(), zlib.end());
  return d;
}

class PngBuilder {
 public:
  PngBuilder() : bytes_{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A} {}

  PngBuilder& chunk(const std::string& type, const Bytes& data, bool corrupt_crc = false) {
    put_be32(bytes_, static_cast<uint32_t>(data.size()));
    const size_t start = bytes_.size();
    bytes_.insert(bytes_.end(), type.begin(), type.end());
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    uint32_t crc = bn::png::crc32_update(0, bytes_.data() + start, bytes_.size() - start);
    if (corrupt_crc) crc ^= 1;
    put_be32(bytes_, crc);
    return *this;
  }
  PngBuilder& ihdr(uint32_t w, uint32_t h, uint8_t depth, uint8_t color, uint8_t interlace = 0) {
    return chunk("IHDR", ihdr_data(w, h, depth, color, interlace));
  }
  PngBuilder& idat(const Bytes& raw_rows) { return chunk("IDAT", zlib_stored(raw_rows)); }
  PngBuilder& iend() { return chunk("IEND", {}); }
  PngBuilder& raw(const Bytes& b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// Unfiltered rows (filter byte 0) of the given row bytes, in order.
inline Bytes rows_none(const std::vector<Bytes>& rows) {
  Bytes out;
  for (const Bytes& r : rows) {
    out.push_back(0);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

}  // namespace pngtest
