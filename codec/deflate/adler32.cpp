#include "codec/deflate/checksum.h"

namespace bn {
namespace png {

uint32_t adler32(const uint8_t* data, size_t len) { return adler32_update(1, data, len); }

uint32_t adler32_update(uint32_t adler, const uint8_t* data, size_t len) {
  const uint32_t kBase = 65521;
  // 5552 is the longest run for which neither sum can overflow 32 bits between reductions.
  const size_t kRun = 5552;
  uint32_t a = adler & 0xFFFF;
  uint32_t b = adler >> 16;
  while (len > 0) {
    size_t n = len < kRun ? len : kRun;
    len -= n;
    while (n >= 8) {
      a += data[0]; b += a;
      a += data[1]; b += a;
      a += data[2]; b += a;
      a += data[3]; b += a;
      a += data[4]; b += a;
      a += data[5]; b += a;
      a += data[6]; b += a;
      a += data[7]; b += a;
      data += 8;
      n -= 8;
    }
    while (n > 0) {
      a += *data++;
      b += a;
      n--;
    }
    a %= kBase;
    b %= kBase;
  }
  return (b << 16) | a;
}

}  // namespace png
}  // namespace bn
