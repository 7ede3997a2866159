#include "codec/deflate/checksum.h"

namespace bn {
namespace png {
namespace {

// tables[0] is the classic byte table: entry n is the CRC of the single byte n.
// tables[k][n] is tables[k-1][n] advanced by one zero byte, so eight bytes can be folded in
// with eight independent lookups (slicing by 8). 8 x 256 x 4 bytes = 8 KiB, built on first use.
struct CrcTables {
  uint32_t t[8][256];
};

const CrcTables& crc_tables() {
  static CrcTables tables;
  static bool initialised = false;
  if (!initialised) {
    for (uint32_t n = 0; n < 256; n++) {
      uint32_t c = n;
      for (int k = 0; k < 8; k++) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      tables.t[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; n++) {
      for (int k = 1; k < 8; k++) {
        uint32_t prev = tables.t[k - 1][n];
        tables.t[k][n] = tables.t[0][prev & 0xFF] ^ (prev >> 8);
      }
    }
    initialised = true;
  }
  return tables;
}

}  // namespace

uint32_t crc32_update_bytewise(uint32_t crc, const uint8_t* data, size_t len) {
  const CrcTables& tables = crc_tables();
  if (len == 0) return crc;
  uint32_t c = ~crc;
  for (size_t i = 0; i < len; i++) c = tables.t[0][(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return ~c;
}

uint32_t crc32_update_sliced(uint32_t crc, const uint8_t* data, size_t len) {
  const CrcTables& tables = crc_tables();
  if (len == 0) return crc;
  uint32_t c = ~crc;
  const uint32_t(*t)[256] = tables.t;
  while (len >= 8) {
    uint32_t lo = c ^ (static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
                       (static_cast<uint32_t>(data[2]) << 16) | (static_cast<uint32_t>(data[3]) << 24));
    uint32_t hi = static_cast<uint32_t>(data[4]) | (static_cast<uint32_t>(data[5]) << 8) |
                  (static_cast<uint32_t>(data[6]) << 16) | (static_cast<uint32_t>(data[7]) << 24);
    c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
        t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    data += 8;
    len -= 8;
  }
  while (len > 0) {
    c = t[0][(c ^ *data++) & 0xFF] ^ (c >> 8);
    len--;
  }
  return ~c;
}

#if defined(__x86_64__)
namespace {

typedef long long Lanes __attribute__((vector_size(16)));

bool cpu_has_clmul() {
  static int known = -1;  // CPUID leaf 1, ECX bit 1: PCLMULQDQ
  if (known < 0) {
    uint32_t a = 1, b = 0, c = 0, d = 0;
    __asm__ volatile("cpuid" : "+a"(a), "=b"(b), "+c"(c), "=d"(d));
    known = (c >> 1) & 1;
  }
  return known == 1;
}

__attribute__((target("pclmul"))) inline Lanes load_lanes(const uint8_t* p) {
  Lanes v;
  __builtin_memcpy(&v, p, 16);
  return v;
}

// Moves 128 bits forward by the distance that k was made for: each 64-bit half is multiplied
// (carry-less) by x^distance mod P in the bit-reflected domain of the PNG CRC.
__attribute__((target("pclmul"))) inline Lanes fold(Lanes x, Lanes k) {
  return __builtin_ia32_pclmulqdq128(x, k, 0x00) ^ __builtin_ia32_pclmulqdq128(x, k, 0x11);
}

}  // namespace

// Folding with carry-less multiplication, 64 bytes a step in four lanes, then one lane of 16
// bytes. The folded 16 bytes have the same remainder as everything before them, so the sliced
// CRC finishes them (and the last bytes) from a zero register.
// k1, k2: x^(4 x 128 + 32) and x^(4 x 128 - 32) mod P; k3, k4: the same for 128 bits; all
// reflected and shifted as the folding expects.
__attribute__((target("pclmul"))) uint32_t crc32_update_clmul(uint32_t crc, const uint8_t* data, size_t len) {
  if (len < 64) return crc32_update_sliced(crc, data, len);
  const Lanes k1k2 = {0x154442bd4ll, 0x1c6e41596ll};
  const Lanes k3k4 = {0x1751997d0ll, 0x0ccaa009ell};
  Lanes x0 = load_lanes(data), x1 = load_lanes(data + 16), x2 = load_lanes(data + 32), x3 = load_lanes(data + 48);
  const Lanes start = {static_cast<long long>(static_cast<uint32_t>(~crc)), 0};
  x0 ^= start;
  data += 64;
  len -= 64;
  while (len >= 64) {
    x0 = fold(x0, k1k2) ^ load_lanes(data);
    x1 = fold(x1, k1k2) ^ load_lanes(data + 16);
    x2 = fold(x2, k1k2) ^ load_lanes(data + 32);
    x3 = fold(x3, k1k2) ^ load_lanes(data + 48);
    data += 64;
    len -= 64;
  }
  Lanes x = fold(x0, k3k4) ^ x1;
  x = fold(x, k3k4) ^ x2;
  x = fold(x, k3k4) ^ x3;
  while (len >= 16) {
    x = fold(x, k3k4) ^ load_lanes(data);
    data += 16;
    len -= 16;
  }
  uint8_t folded[16];
  __builtin_memcpy(folded, &x, 16);
  // From a zero register: crc32_update starts from ~crc, so hand it ~0.
  uint32_t c = crc32_update_sliced(0xFFFFFFFFu, folded, 16);
  return crc32_update_sliced(c, data, len);
}
#endif

uint32_t crc32_update(uint32_t crc, const uint8_t* data, size_t len) {
#if defined(__x86_64__)
  if (len >= 64 && cpu_has_clmul()) return crc32_update_clmul(crc, data, len);
#endif
  return crc32_update_sliced(crc, data, len);
}

}  // namespace png
}  // namespace bn
