// Why a PNG was refused: one small broken file per rule, each checked for the reason it records
// and the byte of the file it points at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/image.h"
#include "codec/refusal.h"
#include "png_builder.h"
#include "tests/support/test_support.h"

namespace {

using namespace pngtest;
using bn::png::kNoOffset;

struct Case {
  std::string name;
  Bytes file;
  const char* reason;
  uint64_t offset;
};

// The IHDR chunk is the first, at 8; its data at 16; the chunk after it at 33.
constexpr uint64_t kAfterIhdr = 33;

PngBuilder gray_start() { return std::move(PngBuilder().ihdr(1, 1, 8, 0)); }
Bytes gray_rows() { return rows_none({{7}}); }
const Bytes kTwoEntries = {10, 20, 30, 40, 50, 60};

// Animated 2 x 1 RGBA: IHDR, then acTL, so the next chunk starts at 53.
constexpr uint64_t kAfterActl = 53;
PngBuilder anim_start(uint32_t frames) {
  return std::move(PngBuilder().ihdr(2, 1, 8, 6).chunk("acTL", actl_data(frames)));
}
Bytes rgba_rows(uint32_t width, uint8_t v) {
  Bytes row;
  for (uint32_t x = 0; x < width; x++) row.insert(row.end(), {v, v, v, 255});
  return rows_none({row});
}

// A builder's size is where the chunk added next will start.
uint64_t here(const PngBuilder& b) { return b.bytes().size(); }

Bytes with_ihdr(const Bytes& ihdr, const Bytes& rows) {
  return PngBuilder().chunk("IHDR", ihdr).idat(rows).iend().bytes();
}

std::vector<Case> chunk_cases() {
  std::vector<Case> c;
  {
    Bytes b = gray_start().bytes();
    b.resize(19);
    c.push_back({"too short for any chunk", b, "IHDR: missing", 8});
  }
  c.push_back({"IHDR not first", PngBuilder().chunk("tEXt", {'a', 0, 'b'}).ihdr(1, 1, 8, 0).idat(gray_rows()).iend().bytes(),
               "IHDR: not the first chunk", 8});
  {
    Bytes d = ihdr_data(1, 1, 8, 0);
    d.resize(12);
    c.push_back({"IHDR of length 12", with_ihdr(d, gray_rows()), "IHDR: bad length", 8});
  }
  struct Ihdr {
    uint32_t w, h;
    uint8_t depth, color, interlace;
    const char* reason;
    uint64_t offset;
  };
  const Ihdr headers[] = {
      {0, 1, 8, 0, 0, "IHDR: zero width or height", 16},
      {1, 0, 8, 0, 0, "IHDR: zero width or height", 20},
      {1, 1, 1, 0, 0, "IHDR: bit depth 1 not supported", 24},
      {1, 1, 2, 0, 0, "IHDR: bit depth 2 not supported", 24},
      {1, 1, 4, 3, 0, "IHDR: bit depth 4 not supported", 24},
      {1, 1, 4, 2, 0, "IHDR: bad bit depth", 24},   // RGB has no depth 4
      {1, 1, 16, 3, 0, "IHDR: bad bit depth", 24},  // nor a palette depth 16
      {1, 1, 8, 5, 0, "IHDR: bad colour type", 25},
      {1, 1, 8, 0, 2, "IHDR: unknown interlace method", 28},
  };
  for (const Ihdr& h : headers) {
    c.push_back({std::string("IHDR ") + h.reason, with_ihdr(ihdr_data(h.w, h.h, h.depth, h.color, h.interlace), gray_rows()),
                 h.reason, h.offset});
  }
  for (int field : {10, 11}) {
    Bytes d = ihdr_data(1, 1, 8, 0);
    d[field] = 1;
    c.push_back({"IHDR field " + std::to_string(field), with_ihdr(d, gray_rows()),
                 field == 10 ? "IHDR: unknown compression method" : "IHDR: unknown filter method",
                 16u + static_cast<uint64_t>(field)});
  }
  {
    Bytes b = gray_start().idat(gray_rows()).iend().bytes();
    b.resize(kAfterIhdr + 12);  // the IDAT chunk cut short
    c.push_back({"IDAT past the end", b, "IDAT: length past the end of the file", kAfterIhdr});
    Bytes t = gray_start().bytes();
    put_be32(t, 100);
    t.insert(t.end(), {'w', 'X', 'y', 'z', 1, 2, 3, 4, 5, 6, 7, 8});
    c.push_back({"unknown chunk past the end", t, "chunk: length past the end of the file", kAfterIhdr});
  }
  c.push_back({"IDAT CRC", gray_start().chunk("IDAT", zlib_stored(gray_rows()), true).iend().bytes(), "IDAT: CRC mismatch",
               kAfterIhdr});
  c.push_back({"tEXt CRC", gray_start().chunk("tEXt", {'a', 0, 'b'}, true).idat(gray_rows()).iend().bytes(),
               "tEXt: CRC mismatch", kAfterIhdr});
  c.push_back({"unknown ancillary CRC", gray_start().chunk("wxYz", {1}, true).idat(gray_rows()).iend().bytes(),
               "chunk: CRC mismatch", kAfterIhdr});
  {
    PngBuilder b = gray_start().idat(gray_rows());
    const uint64_t at = here(b);
    c.push_back({"IEND CRC", b.chunk("IEND", {}, true).bytes(), "IEND: CRC mismatch", at});
  }
  c.push_back({"unknown critical chunk", gray_start().chunk("TEST", {1}).idat(gray_rows()).iend().bytes(),
               "chunk: unknown critical type", kAfterIhdr});
  c.push_back({"second IHDR", gray_start().ihdr(1, 1, 8, 0).idat(gray_rows()).iend().bytes(), "IHDR: repeated", kAfterIhdr});
  {
    PngBuilder b = gray_start().idat(gray_rows());
    const uint64_t at = here(b);
    c.push_back({"IEND with data", b.chunk("IEND", {0}).bytes(), "IEND: bad length", at});
    c.push_back({"no IEND", gray_start().idat(gray_rows()).bytes(), "IEND: missing", at});
    c.push_back({"no IEND, a few bytes after the last chunk", gray_start().idat(gray_rows()).raw({0, 0, 0, 0, 'I'}).bytes(),
                 "IEND: missing", at});
  }
  c.push_back({"zero-length IDAT only", gray_start().chunk("IDAT", {}).iend().bytes(), "IDAT: no image data", kNoOffset});

  // Palette and transparency.
  PngBuilder palette = PngBuilder().ihdr(2, 1, 8, 3);
  const Bytes palette_rows = rows_none({{0, 1}});
  c.push_back({"palette image without PLTE", PngBuilder(palette).idat(palette_rows).iend().bytes(), "PLTE: missing",
               kNoOffset});
  c.push_back({"PLTE of length 4", PngBuilder(palette).chunk("PLTE", {1, 2, 3, 4}).idat(palette_rows).iend().bytes(),
               "PLTE: bad length", kAfterIhdr});
  c.push_back({"grey tRNS of length 0", gray_start().chunk("tRNS", {}).idat(gray_rows()).iend().bytes(), "tRNS: bad length",
               kAfterIhdr});
  c.push_back({"palette tRNS before PLTE",
               PngBuilder(palette).chunk("tRNS", {9}).chunk("PLTE", kTwoEntries).idat(palette_rows).iend().bytes(),
               "tRNS: more entries than the palette", kAfterIhdr});
  c.push_back({"RGBA tRNS",
               PngBuilder().ihdr(1, 1, 8, 6).chunk("tRNS", {0, 1, 0, 2, 0, 3}).idat(rows_none({{1, 2, 3, 4}})).iend().bytes(),
               "tRNS: not allowed with an alpha channel", kAfterIhdr});
  return c;
}

std::vector<Case> animation_cases() {
  std::vector<Case> c;
  const Bytes fctl = fctl_data(2, 1, 0, 0);
  c.push_back({"acTL after IDAT",
               PngBuilder().ihdr(2, 1, 8, 6).idat(rgba_rows(2, 9)).chunk("acTL", actl_data(1)).chunk("fcTL", fctl)
                   .chunk("fdAT", fdat_data(zlib_stored(rgba_rows(2, 9)))).iend().bytes(),
               "acTL: after the image data", kAfterIhdr + 12 + zlib_stored(rgba_rows(2, 9)).size()});
  c.push_back({"second acTL", anim_start(1).chunk("acTL", actl_data(1)).chunk("fcTL", fctl).idat(rgba_rows(2, 9)).iend().bytes(),
               "acTL: repeated", kAfterActl});
  c.push_back({"acTL of length 7",
               PngBuilder().ihdr(2, 1, 8, 6).chunk("acTL", {0, 0, 0, 1, 0, 0, 0}).chunk("fcTL", fctl).idat(rgba_rows(2, 9))
                   .iend().bytes(),
               "acTL: bad length", kAfterIhdr});
  c.push_back({"acTL declaring no frames", anim_start(0).chunk("fcTL", fctl).idat(rgba_rows(2, 9)).iend().bytes(),
               "acTL: no frames", kAfterIhdr});
  c.push_back({"acTL without fcTL", anim_start(1).idat(rgba_rows(2, 9)).iend().bytes(), "fcTL: missing", kNoOffset});
  {
    PngBuilder b = anim_start(1).chunk("fcTL", fctl).idat(rgba_rows(2, 9));
    const uint64_t at = here(b);
    c.push_back({"more frames than declared",
                 b.chunk("fcTL", fctl_data(1, 1, 0, 0)).chunk("fdAT", fdat_data(zlib_stored(rgba_rows(1, 9)))).iend().bytes(),
                 "acTL: more frames than declared", at});
  }
  c.push_back({"fcTL without acTL", PngBuilder().ihdr(2, 1, 8, 6).chunk("fcTL", fctl).idat(rgba_rows(2, 9)).iend().bytes(),
               "fcTL: without acTL", kAfterIhdr});
  struct Fctl {
    uint32_t w, h, x, y;
    uint8_t dispose, blend;
    size_t length;
    const char* reason;
    uint64_t field;  // byte of the fcTL data the reason points at; the chunk itself when 0
  };
  const Fctl fctls[] = {
      {2, 1, 1, 0, 0, 0, 26, "fcTL: frame outside the canvas", 8 + 12},
      {1, 1, 0, 1, 0, 0, 26, "fcTL: frame outside the canvas", 8 + 16},
      {0, 1, 0, 0, 0, 0, 26, "fcTL: zero width or height", 8 + 4},
      {1, 0, 0, 0, 0, 0, 26, "fcTL: zero width or height", 8 + 8},
      {1, 1, 0, 0, 3, 0, 26, "fcTL: unknown dispose op", 8 + 24},
      {1, 1, 0, 0, 0, 2, 26, "fcTL: unknown blend op", 8 + 25},
      {1, 1, 0, 0, 0, 0, 25, "fcTL: bad length", 0},
  };
  for (const Fctl& f : fctls) {
    Bytes d = fctl_data(f.w, f.h, f.x, f.y, f.dispose, f.blend);
    d.resize(f.length);
    PngBuilder b = anim_start(1).idat(rgba_rows(2, 1));
    const uint64_t at = here(b);
    c.push_back({std::string(f.reason) + " " + std::to_string(f.field),
                 b.chunk("fcTL", d).chunk("fdAT", fdat_data(zlib_stored(rgba_rows(1, 9)))).iend().bytes(), f.reason,
                 at + f.field});
  }
  {
    PngBuilder b = anim_start(1).idat(rgba_rows(2, 1));
    const uint64_t fctl_at = here(b);
    b.chunk("fcTL", fctl);
    const uint64_t at = here(b);
    c.push_back({"fdAT of length 4", PngBuilder(b).chunk("fdAT", {0, 0, 0, 1}).iend().bytes(), "fdAT: bad length", at});
    c.push_back({"frame without data", PngBuilder(b).iend().bytes(), "fcTL: frame without data", fctl_at});
  }
  c.push_back({"fdAT before any fcTL",
               anim_start(1).chunk("fdAT", fdat_data(zlib_stored(rgba_rows(2, 9)))).chunk("fcTL", fctl).idat(rgba_rows(2, 9))
                   .iend().bytes(),
               "fdAT: before any fcTL", kAfterActl});
  c.push_back({"fdAT without acTL",
               PngBuilder().ihdr(2, 1, 8, 6).idat(rgba_rows(2, 9)).chunk("fdAT", fdat_data(zlib_stored(rgba_rows(2, 9))))
                   .iend().bytes(),
               "fdAT: without acTL", kAfterIhdr + 12 + zlib_stored(rgba_rows(2, 9)).size()});
  return c;
}

// Files whose chunks pass but whose image data does not make the image.
std::vector<Case> data_cases() {
  std::vector<Case> c;
  c.push_back({"one row of two", PngBuilder().ihdr(1, 2, 8, 0).idat(gray_rows()).iend().bytes(), "IDAT: image data too short",
               kAfterIhdr});
  {
    // The stream split over two IDAT chunks: the first one is named.
    const Bytes z = zlib_stored(gray_rows());
    c.push_back({"one row of two, in two IDATs",
                 PngBuilder().ihdr(1, 2, 8, 0).chunk("IDAT", Bytes(z.begin(), z.begin() + 4))
                     .chunk("IDAT", Bytes(z.begin() + 4, z.end())).iend().bytes(),
                 "IDAT: image data too short", kAfterIhdr});
  }
  // Rows beyond the last: the Inflater stops at the picture's size, and the rule is named.
  c.push_back({"two rows for one", gray_start().idat(rows_none({{7}, {8}})).iend().bytes(),
               "IDAT: more image data than the picture holds", kAfterIhdr});
  c.push_back({"two rows for one, RGBA", PngBuilder().ihdr(1, 1, 8, 6).idat(rows_none({{1, 2, 3, 4}, {5, 6, 7, 8}})).iend().bytes(),
               "IDAT: more image data than the picture holds", kAfterIhdr});
  c.push_back({"one byte more than the rows", gray_start().idat({0, 7, 0}).iend().bytes(),
               "IDAT: more image data than the picture holds", kAfterIhdr});
  c.push_back({"filter type 5", gray_start().idat({5, 7}).iend().bytes(), "IDAT: unknown filter type", kAfterIhdr});
  c.push_back({"filter type 5, RGBA", PngBuilder().ihdr(1, 1, 8, 6).idat({5, 1, 2, 3, 4}).iend().bytes(),
               "IDAT: unknown filter type", kAfterIhdr});
  c.push_back({"palette index 2 of 2", PngBuilder().ihdr(2, 1, 8, 3).chunk("PLTE", kTwoEntries).idat(rows_none({{0, 2}})).iend().bytes(),
               "IDAT: palette index outside the palette", kAfterIhdr + 12 + kTwoEntries.size()});
  c.push_back({"huge image, little data", PngBuilder().ihdr(60000, 60000, 8, 6).idat(rows_none({{1, 2, 3, 4}})).iend().bytes(),
               "IDAT: too little data for the image size", kAfterIhdr});
  c.push_back({"2^62 pixels", PngBuilder().ihdr(0x80000000u, 0x80000000u, 8, 0).idat(gray_rows()).iend().bytes(),
               "IHDR: image too large", 16});
  c.push_back({"2^62 pixels, animated",
               PngBuilder().ihdr(0x80000000u, 0x80000000u, 8, 6).chunk("acTL", actl_data(1)).chunk("fcTL", fctl_data(1, 1, 0, 0))
                   .idat(rows_none({{1, 2, 3, 4}})).iend().bytes(),
               "IHDR: image too large", 16});

  // Frames: the default image's data is named IDAT, an fdAT frame's by its first fdAT chunk.
  c.push_back({"default-image frame, filter type 5",
               anim_start(1).chunk("fcTL", fctl_data(2, 1, 0, 0)).idat({5, 1, 1, 1, 1, 1, 1, 1, 1}).iend().bytes(),
               "IDAT: unknown filter type", kAfterActl + 38});
  struct Fdat {
    const char* name;
    Bytes rows;
    const char* reason;
  };
  const Fdat fdats[] = {
      {"half a row", rgba_rows(1, 9), "fdAT: frame data too short"},
      {"filter type 5", {5, 1, 1, 1, 1, 1, 1, 1, 1}, "fdAT: unknown filter type"},
      {"a second row", rows_none({{1, 1, 1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2, 2, 2}}), "fdAT: more image data than the frame holds"},
  };
  for (const Fdat& f : fdats) {
    PngBuilder b = anim_start(1).idat(rgba_rows(2, 1)).chunk("fcTL", fctl_data(2, 1, 0, 0));
    const uint64_t at = here(b);
    c.push_back({std::string("fdAT ") + f.name, b.chunk("fdAT", fdat_data(zlib_stored(f.rows))).iend().bytes(), f.reason, at});
  }
  {
    // A 300 x 1 frame needs 1201 bytes of rows; one byte of data inflates to 1032 at most.
    PngBuilder b = PngBuilder().ihdr(300, 1, 8, 6).chunk("acTL", actl_data(1)).idat(rgba_rows(300, 1))
                       .chunk("fcTL", fctl_data(300, 1, 0, 0));
    const uint64_t at = here(b);
    c.push_back({"fdAT too small for its frame", b.chunk("fdAT", {0, 0, 0, 1, 0x78}).iend().bytes(),
                 "fdAT: too little data for the frame size", at});
  }
  return c;
}

class PngRefusal : public bntest::HostTest {};

void expect_reasons(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bntest::expect_refusal(c.file, "png", c.reason, c.offset);
  }
}

TEST_F(PngRefusal, ChunkRulesSayWhichAndWhere) { expect_reasons(chunk_cases()); }
TEST_F(PngRefusal, AnimationRulesSayWhichAndWhere) { expect_reasons(animation_cases()); }
TEST_F(PngRefusal, ImageDataFaultsNameTheirChunk) { expect_reasons(data_cases()); }

// The Inflater cannot see where its stream lies in the file: its refusal is placed at the
// image's first IDAT chunk.
TEST_F(PngRefusal, AnInflaterRefusalIsPlacedAtTheImageData) {
  Bytes z = zlib_stored(gray_rows());
  z.back() ^= 1;  // the Adler-32 trailer
  const Bytes file = gray_start().chunk("tEXt", {'a', 0, 'b'}).chunk("IDAT", z).iend().bytes();
  bn::png::Image image;
  EXPECT_FALSE(bn::png::load_memory(file.data(), file.size(), image));
  const bn::png::Refusal* r = bn_last_refusal();
  if (r != nullptr) {  // the Inflater's text is its own
    EXPECT_STREQ(r->format, "png");
    EXPECT_EQ(r->offset, kAfterIhdr + 15);
  }
}

TEST_F(PngRefusal, ARefusedCanvasIsAnAllocationRefused) {
  const Bytes file = PngBuilder().ihdr(20000, 20000, 8, 6).chunk("acTL", actl_data(1)).chunk("fcTL", fctl_data(1, 1, 0, 0))
                         .idat(rows_none({{1, 2, 3, 4}})).iend().bytes();
  host().set_budget(64u << 20);
  bn::png::Image image;
  EXPECT_FALSE(bn::png::load_memory(file.data(), file.size(), image));
  const bn::png::Refusal* r = bn_last_refusal();
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->reason, "allocation refused");
  EXPECT_EQ(r->bytes, 20000u * 20000u * 4u);
}

TEST_F(PngRefusal, ASuccessfulLoadClearsTheReason) {
  const Bytes bad = gray_start().chunk("IDAT", zlib_stored(gray_rows()), true).iend().bytes();
  const Bytes good = gray_start().idat(gray_rows()).iend().bytes();
  bn::png::Image image;
  EXPECT_FALSE(bn::png::load_memory(bad.data(), bad.size(), image));
  ASSERT_NE(bn_last_refusal(), nullptr);
  EXPECT_TRUE(bn::png::load_memory(good.data(), good.size(), image));
  EXPECT_EQ(bn_last_refusal(), nullptr);
}

}  // namespace
