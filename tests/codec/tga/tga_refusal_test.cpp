// Why a TGA was refused: one small broken file per rule, each checked for the reason, the format
// and the byte where the fault lies, through load_memory as a user's load goes. Header faults
// that the format test alone would refuse come with a TGA 2.0 footer, which passes it.
#include <vector>

#include "codec/image.h"
#include "codec/refusal.h"
#include "tests/support/test_support.h"
#include "tests/codec/tga/tga_build.h"

namespace {

using bn::png::kNoOffset;
using tgatest::build;
using tgatest::Bytes;
using tgatest::mapped;
using tgatest::TgaFields;
using tgatest::truecolour;
using tgatest::with_footer;

struct Refused {
  const char* name;
  Bytes file;
  const char* reason;
  uint64_t offset;
};

template <typename Edit>
TgaFields edited(TgaFields f, Edit edit) {
  edit(f);
  return f;
}

// Run-length true colour, 24 bits, width x 1, from the given packets (at 18).
Bytes rle24(uint16_t width, Bytes packets) {
  TgaFields f = truecolour(width, 1, 0, std::move(packets));
  f.image_type = 10;
  return build(f);
}

std::vector<Refused> refusal_cases() {
  const TgaFields one = truecolour(1, 1, 0, {30, 20, 10});
  std::vector<Refused> c;
  c.push_back({"width 0", with_footer(build(edited(one, [](TgaFields& f) { f.width = 0; }))), "zero width", 12});
  c.push_back({"height 0", with_footer(build(edited(one, [](TgaFields& f) { f.height = 0; }))), "zero height", 14});
  c.push_back({"image type 0", with_footer(build(edited(one, [](TgaFields& f) { f.image_type = 0; }))),
               "image type not supported", 2});
  c.push_back({"image type 32", with_footer(build(edited(one, [](TgaFields& f) { f.image_type = 32; }))),
               "image type not supported", 2});
  c.push_back({"grey of 24 bits", with_footer(build(edited(one, [](TgaFields& f) { f.image_type = 3; }))),
               "pixel depth not supported", 16});
  {
    // The ID field claims 255 bytes; the file ends with the footer.
    Bytes b = with_footer(build(one));
    b[0] = 255;
    c.push_back({"image ID beyond the end", b, "image ID past the end", 18});
  }
  c.push_back({"colour map beyond the end", with_footer(build(edited(one, [](TgaFields& f) {
                 f.map_type = 1;
                 f.map_length = 100;
                 f.map_entry_bits = 24;
               }))),
               "colour map past the end", 18});
  c.push_back({"colour-mapped without a map", with_footer(build(edited(one, [](TgaFields& f) {
                 f.image_type = 1;
                 f.depth = 8;
               }))),
               "colour-mapped image without a colour map", 1});
  c.push_back({"colour map of 8-bit entries", with_footer(build(edited(mapped(0, 3, {0}), [](TgaFields& f) {
                 f.map_entry_bits = 8;
               }))),
               "colour map entry size not supported", 7});
  c.push_back({"uncompressed, one byte short", build(truecolour(2, 1, 0, {1, 2, 3, 4, 5})),
               "pixel data past the end", 18});
  c.push_back({"run-length, far too short for the picture", rle24(1000, {0xFF, 1, 2, 3}),
               "pixel data past the end", 18});
  // One pixel (packet at 18), then a run packet at 22 whose value is cut after two bytes.
  c.push_back({"run packet value cut", rle24(4, {0x80, 1, 2, 3, 0x82, 1, 2}), "run-length packet past the end", 22});
  c.push_back({"raw packet values cut", rle24(4, {0x80, 1, 2, 3, 0x02, 1, 2, 3, 4, 5, 6, 7}),
               "run-length packet past the end", 22});
  // Three pixels of four, then the data ends where the next packet header would be.
  c.push_back({"no packet for the last pixel", rle24(4, {0x82, 1, 2, 3, 0, 0, 0}),
               "run-length packet past the end", 22});
  c.push_back({"run packet of 5 for 4 pixels", rle24(4, {0x84, 1, 2, 3}),
               "run-length packet past the last pixel", 18});
  c.push_back({"raw packet of 2 for 1 pixel", rle24(1, {0x01, 1, 2, 3, 4, 5, 6}),
               "run-length packet past the last pixel", 18});
  // Map of entries 2..5 (12 bytes at 18), indices at 30: the third is 6.
  c.push_back({"index above the map", build(mapped(2, 4, {2, 5, 6, 3})), "colour index outside the colour map", 32});
  c.push_back({"index below the map, stored right to left", build(edited(mapped(2, 4, {3, 1, 4}), [](TgaFields& f) {
                 f.descriptor = 0x10;
               })),
               "colour index outside the colour map", 31});
  // Run-length: raw packet at 30 (indices 2, 3), run packet at 33 whose value (at 34) is 7.
  c.push_back({"run of an index outside the map", build(edited(mapped(2, 4, {0x01, 2, 3, 0x80, 7}, 9), [](TgaFields& f) {
                 f.width = 3;
               })),
               "colour index outside the colour map", 34});
  c.push_back({"raw packet with an index outside the map", build(edited(mapped(2, 4, {0x02, 2, 3, 9}, 9), [](TgaFields& f) {
                 f.width = 3;
               })),
               "colour index outside the colour map", 33});
  return c;
}

class TgaRefusal : public bntest::HostTest {};

TEST_F(TgaRefusal, EachRuleGivesItsReasonAndWhere) {
  for (const Refused& c : refusal_cases()) {
    SCOPED_TRACE(c.name);
    bntest::expect_refusal(c.file, "tga", c.reason, c.offset);
  }
}

TEST_F(TgaRefusal, AnAllocationRefusedSaysHowMuchAndALaterLoadClearsIt) {
  struct Case {
    const char* name;
    Bytes file;
    uint64_t bytes;
  };
  const Case cases[] = {
      {"the output", build(truecolour(3, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9})), 12},
      {"the colour map", build(mapped(0, 5, {0, 1})), 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bn::png::Image image;
    host().fail_call(bnhost::Service::Allocate, 1);
    ASSERT_FALSE(bn::png::load_memory(c.file.data(), c.file.size(), image));
    const bn::png::Refusal* r = bn_last_refusal();
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->format, "tga");
    EXPECT_STREQ(r->reason, "allocation refused");
    EXPECT_EQ(r->bytes, c.bytes);
    EXPECT_EQ(r->offset, kNoOffset);

    ASSERT_TRUE(bn::png::load_memory(c.file.data(), c.file.size(), image));
    EXPECT_EQ(bn_last_refusal(), nullptr);
  }
}

}  // namespace
