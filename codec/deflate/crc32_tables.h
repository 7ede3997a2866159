// The CRC-32 lookup tables, shared by the table-driven forms and the folding forms' last bytes.
#pragma once
#include "codec/deflate/checksum.h"

namespace bn {
namespace png {

// t[0] is the classic byte table: entry n is the CRC of the single byte n. t[k][n] is
// t[k-1][n] advanced by one zero byte, so eight bytes can be folded in with eight independent
// lookups (slicing by 8). 8 x 256 x 4 bytes = 8 KiB, built on first use.
struct CrcTables {
  uint32_t t[8][256];
};
const CrcTables& crc_tables();

}  // namespace png
}  // namespace bn
