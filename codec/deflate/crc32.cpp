// CRC-32: the tables, the plain and sliced forms, and the choice of form.
#include "codec/deflate/crc32_tables.h"

namespace bn {
namespace png {

// Computes CRC-32 from shared lookup tables, a byte or eight bytes at a time, and routes the
// general entry point to one of the listed forms. Each form inverts the running value on entry and
// again on return, so results chain across calls. The tables are filled on the first call, and
// later calls return the same ones.
const CrcTables& crc_tables() {
  static CrcTables tables;
  static bool initialised = false;
  if (!initialised) {
    for (uint32_t n = 0; n < 256; n++) {
      uint32_t c = n;
      for (int k = 0; k < 8; k++) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      tables.t[0][n] = c;
    }
    // Needs t[0] complete, since prev & 0xFF can select any of its entries.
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

BN_PLAIN_FORM uint32_t crc32_update_bytewise(uint32_t crc, const uint8_t* data, size_t len) {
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
    // Assembling bytes by shifts fixes the order, lowest first, whatever the alignment of data.
    uint32_t lo = c ^ (static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
                       (static_cast<uint32_t>(data[2]) << 16) | (static_cast<uint32_t>(data[3]) << 24));
    uint32_t hi = static_cast<uint32_t>(data[4]) | (static_cast<uint32_t>(data[5]) << 8) |
                  (static_cast<uint32_t>(data[6]) << 16) | (static_cast<uint32_t>(data[7]) << 24);
    // A byte's table number is how many bytes follow it in the group: data[0] uses t[7], data[7]
    // uses t[0].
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

// The vpclmul form also needs PCLMUL because it hands short inputs and its tail to 128-bit code.
const Variant<ChecksumFn> kCrc32Variants[kCrc32VariantCount] = {
    {"vpclmul", kCpuVpclmul | kCpuAvx2 | kCpuPclmul, crc32_update_vpclmul},
    {"pclmul", kCpuPclmul, crc32_update_pclmul},
    {"sliced", 0, crc32_update_sliced},
};

namespace {
Choice<ChecksumFn> gCrc32Choice;
}  // namespace

uint32_t crc32_update(uint32_t crc, const uint8_t* data, size_t len) {
  return choose(gCrc32Choice, kCrc32Variants)(crc, data, len);
}

}  // namespace png
}  // namespace bn
