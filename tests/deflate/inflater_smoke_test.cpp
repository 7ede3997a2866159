/*
 * Checks that the whole-buffer decode gives back the input for zlib output at levels 0 to 9;
 * without BN_HAVE_ZLIB no test is compiled.
 */
#include <vector>

#include "codec/deflate/inflater.h"
#include "tests/support/test_support.h"

#ifdef BN_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

class InflaterSmoke : public bntest::HostTest {};

#ifdef BN_HAVE_ZLIB
TEST_F(InflaterSmoke, ZlibRoundTrip) {
  std::vector<uint8_t> data(100000);
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<uint8_t>((i * 7) ^ (i >> 5));
  for (int level = 0; level <= 9; level++) {
    // compress2 reads clen as the room in comp and overwrites it with the bytes written, so clen
    // and not comp.size() is the stream's length.
    uLongf clen = compressBound(data.size());
    std::vector<uint8_t> comp(clen);
    ASSERT_EQ(compress2(comp.data(), &clen, data.data(), data.size(), level), Z_OK);
    bn::vector<uint8_t> out;
    ASSERT_TRUE(bn::png::Inflater::inflate_bytes(comp.data(), clen, out)) << level;
    ASSERT_EQ(out.size(), data.size());
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), data);
  }
}
#endif

}  // namespace
