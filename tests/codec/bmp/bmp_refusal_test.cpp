// Why a BMP was refused: one small broken file per rule, each checked for the reason, the format
// and the byte where the fault lies, through load_memory as a user's load goes.
#include <string>
#include <vector>

#include "codec/image.h"
#include "codec/refusal.h"
#include "tests/codec/bmp/bmp_build.h"
#include "tests/support/test_support.h"

namespace {

using bmptest::BmpFields;
using bmptest::build;
using bmptest::palette;
using Bytes = std::vector<uint8_t>;
using bn::png::kNoOffset;

struct Refused {
  const char* name;
  Bytes file;
  const char* reason;
  uint64_t offset;
};

// A valid 1 x 1 24-bit file (40-byte header, pixels at 54) with one edit.
template <typename Edit>
Bytes edited(Edit edit) {
  BmpFields f;
  f.pixels = {1, 2, 3, 0};
  edit(f);
  return build(f);
}

Bytes truncated(Bytes b, size_t n) {
  b.resize(n);
  return b;
}

std::vector<Refused> refusal_cases() {
  std::vector<Refused> c;
  c.push_back({"25 bytes", truncated(edited([](BmpFields&) {}), 25), "headers past the end", 0});
  c.push_back({"header size 20", edited([](BmpFields& f) { f.header_size = 20; }), "header size not supported", 14});
  {
    Bytes b = edited([](BmpFields&) {});
    bmptest::put32(b, 14, 4000);
    c.push_back({"header longer than the file", b, "information header past the end", 14});
  }
  c.push_back({"width -1", edited([](BmpFields& f) { f.width = -1; }), "zero or negative width", 18});
  c.push_back({"core width 0", edited([](BmpFields& f) { f.header_size = 12; f.width = 0; }),
               "zero or negative width", 18});
  c.push_back({"height 0", edited([](BmpFields& f) { f.height = 0; }), "zero height", 22});
  c.push_back({"core height 0", edited([](BmpFields& f) { f.header_size = 12; f.height = 0; }), "zero height", 20});
  c.push_back({"planes 2", edited([](BmpFields& f) { f.planes = 2; }), "plane count not supported", 26});
  c.push_back({"core planes 2", edited([](BmpFields& f) { f.header_size = 12; f.planes = 2; }),
               "plane count not supported", 22});
  c.push_back({"pixel offset at the end", edited([](BmpFields& f) { f.pixel_offset = 58; }),
               "pixel data offset past the end", 10});
  c.push_back({"compression 1", edited([](BmpFields& f) { f.bits = 8; f.compression = 1; }),
               "run-length compression not supported", 30});
  c.push_back({"compression 2", edited([](BmpFields& f) { f.bits = 4; f.compression = 2; }),
               "run-length compression not supported", 30});
  c.push_back({"compression 4", edited([](BmpFields& f) { f.compression = 4; }), "JPEG compression not supported", 30});
  c.push_back({"compression 5", edited([](BmpFields& f) { f.compression = 5; }), "PNG compression not supported", 30});
  c.push_back({"compression 7", edited([](BmpFields& f) { f.compression = 7; }), "compression not supported", 30});
  c.push_back({"alpha masks beside a 40-byte header, file of 69 bytes",
               truncated(edited([](BmpFields& f) {
                           f.bits = 16;
                           f.compression = 6;
                           f.masks = {0x7C00, 0x3E0, 0x1F};
                           f.pixel_offset = 54;
                         }),
                         69),
               "masks past the end", 54});
  c.push_back({"256 palette entries declared, 2 present", edited([](BmpFields& f) {
                 f.bits = 8;
                 f.palette = palette({{1, 2, 3}, {4, 5, 6}});
                 f.pixel_offset = 54;
               }),
               "palette past the end", 54});
  c.push_back({"2 bits per pixel", edited([](BmpFields& f) {
                 f.bits = 2;
                 f.palette = palette({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
               }),
               "bit count not supported", 28});
  c.push_back({"core header, 2 bits per pixel", edited([](BmpFields& f) {
                 f.header_size = 12;
                 f.bits = 2;
                 f.palette = palette({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, true);
               }),
               "bit count not supported", 24});
  c.push_back({"second row one byte short", truncated(edited([](BmpFields& f) {
                                                     f.height = 2;
                                                     f.pixels = {1, 2, 3, 0, 4, 5, 6, 0};
                                                   }),
                                                   54 + 7),
               "pixel data past the end", 54});
  // 1 bit, width 10, one colour: pixel 9 (byte 1 of the row) holds index 1. Pixels at 58.
  c.push_back({"1-bit index beyond the palette", edited([](BmpFields& f) {
                 f.bits = 1;
                 f.width = 10;
                 f.colours_used = 1;
                 f.palette = palette({{1, 2, 3}});
                 f.pixels = {0x00, 0x40, 0, 0};
               }),
               "colour index outside the palette", 59});
  // 8 bits, two colours, bottom to top: the second stored row (the top one, read first) holds
  // index 2. Pixels at 62, rows of 4 bytes.
  c.push_back({"8-bit index beyond the palette, bottom-up", edited([](BmpFields& f) {
                 f.bits = 8;
                 f.height = 2;
                 f.colours_used = 2;
                 f.palette = palette({{1, 2, 3}, {4, 5, 6}});
                 f.pixels = {0, 0, 0, 0, 2, 0, 0, 0};
               }),
               "colour index outside the palette", 66});
  // 4 bits, three colours: the low nibble (pixel 1) holds index 3.
  c.push_back({"4-bit index beyond the palette", edited([](BmpFields& f) {
                 f.bits = 4;
                 f.width = 2;
                 f.colours_used = 3;
                 f.palette = palette({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
                 f.pixels = {0x23, 0, 0, 0};
               }),
               "colour index outside the palette", 66});
  return c;
}

class BmpRefusal : public bntest::HostTest {};

TEST_F(BmpRefusal, EachRuleGivesItsReasonAndWhere) {
  for (const Refused& c : refusal_cases()) {
    SCOPED_TRACE(c.name);
    bntest::expect_refusal(c.file, "bmp", c.reason, c.offset);
  }
}

TEST_F(BmpRefusal, AnAllocationRefusedSaysHowMuchAndALaterLoadClearsIt) {
  const Bytes file = edited([](BmpFields& f) { f.width = 3; f.pixels.resize(12); });
  bn::png::Image image;
  host().fail_call(bnhost::Service::Allocate, 1);
  ASSERT_FALSE(bn::png::load_memory(file.data(), file.size(), image));
  const bn::png::Refusal* r = bn_last_refusal();
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->format, "bmp");
  EXPECT_STREQ(r->reason, "allocation refused");
  EXPECT_EQ(r->bytes, 12u);
  EXPECT_EQ(r->offset, kNoOffset);

  ASSERT_TRUE(bn::png::load_memory(file.data(), file.size(), image));
  EXPECT_EQ(bn_last_refusal(), nullptr);
}

}  // namespace
