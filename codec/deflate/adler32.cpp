// Adler-32: the plain form, the vector forms (bodies in adler32_kernel.h) and the choice.
#include "codec/deflate/adler32_kernel.h"
#include "codec/deflate/checksum.h"

namespace bn {
namespace png {

// A zero len skips the loop and returns adler unchanged, so long data can be fed in pieces, each
// call taking the previous result.
BN_PLAIN_FORM uint32_t adler32_update_bytewise(uint32_t adler, const uint8_t* data, size_t len) {
  uint32_t a = adler & 0xFFFF;
  uint32_t b = adler >> 16;
  while (len > 0) {
    size_t n = len < adler::kRun ? len : adler::kRun;
    len -= n;
    for (; n > 0; n--) {
      a += *data++;
      // Adding a after every byte weights earlier bytes more: from adler 1, bytes 1 and 2 give a =
      // 2, b = 2, then a = 4, b = 6, returned as 0x00060004.
      b += a;
    }
    a %= adler::kBase;
    b %= adler::kBase;
  }
  return (b << 16) | a;
}

uint32_t adler32_update_sse2(uint32_t adler, const uint8_t* data, size_t len) {
  adler::sse2::Bytes source{data};
  return adler::sse2::update(adler, len, source);
}

// Call only where SSSE3 is present, since nothing here checks for it.
BN_TARGET_SSSE3 uint32_t adler32_update_ssse3(uint32_t adler, const uint8_t* data, size_t len) {
  adler::ssse3::Bytes source{data};
  return adler::ssse3::update(adler, len, source);
}

BN_TARGET_AVX2 uint32_t adler32_update_avx2(uint32_t adler, const uint8_t* data, size_t len) {
  adler::avx2::Bytes source{data};
  return adler::avx2::update(adler, len, source);
}

// Order matters: pick_variant takes the first match and returns the last entry untested, so the
// form needing 0 must stay last.
const Variant<ChecksumFn> kAdler32Variants[kAdler32VariantCount] = {
    {"avx2", kCpuAvx2, adler32_update_avx2},
    {"ssse3", kCpuSsse3, adler32_update_ssse3},
    {"sse2", 0, adler32_update_sse2},
};

namespace {

Choice<ChecksumFn> gAdler32Choice;

// Fewer bytes than this (a tiny stream's output): the vector forms' set-up and reduction cost
// more than the bytes, so they are summed one at a time, and reduced once: below 32 bytes the
// sums stay far below 2^32 from any running value. Not the plain form, which is built for
// size and so reduces by division.
const size_t kAdlerFewBytes = 32;

uint32_t adler32_update_few(uint32_t adler, const uint8_t* data, size_t len) {
  uint32_t a = adler & 0xFFFF;
  uint32_t b = adler >> 16;
  for (size_t i = 0; i < len; i++) {
    a += data[i];
    b += a;
  }
  return (b % adler::kBase) << 16 | (a % adler::kBase);
}

}  // namespace

uint32_t adler32_update(uint32_t adler, const uint8_t* data, size_t len) {
  if (len < kAdlerFewBytes) return adler32_update_few(adler, data, len);
  return choose(gAdler32Choice, kAdler32Variants)(adler, data, len);
}

// Starting from 1 means a = 1 and b = 0, so empty data yields 1.
uint32_t adler32(const uint8_t* data, size_t len) { return adler32_update(1, data, len); }

}  // namespace png
}  // namespace bn
