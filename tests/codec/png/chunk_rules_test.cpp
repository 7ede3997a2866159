// The chunk walk's rules, one small hand-built file per case.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codec/image.h"
#include "png_builder.h"
#include "tests/support/test_support.h"

namespace {

using namespace pngtest;

struct Case {
  std::string name;
  Bytes file;
  bool accepted;
  Bytes pixels = {};  // checked when accepted and not empty
};

const Bytes kGrayPixel = {7, 7, 7, 255};

// 1 x 1 grey, value 7.
PngBuilder gray_start() { return std::move(PngBuilder().ihdr(1, 1, 8, 0)); }
Bytes gray_rows() { return rows_none({{7}}); }

// 2 x 1 palette image showing entries 0 and 1.
PngBuilder palette_start() { return std::move(PngBuilder().ihdr(2, 1, 8, 3)); }
Bytes palette_rows() { return rows_none({{0, 1}}); }
const Bytes kTwoEntries = {10, 20, 30, 40, 50, 60};

// Animated 2 x 1 RGBA canvas; every frame is 1 x 1 or 2 x 1 of opaque colour.
Bytes rgba_rows(uint32_t width, uint8_t v) {
  Bytes row;
  for (uint32_t x = 0; x < width; x++) row.insert(row.end(), {v, v, v, 255});
  return rows_none({row});
}
Bytes frame_z(uint32_t width, uint8_t v) { return zlib_stored(rgba_rows(width, v)); }
PngBuilder anim_start(uint32_t frames) {
  return std::move(PngBuilder().ihdr(2, 1, 8, 6).chunk("acTL", actl_data(frames)));
}

std::vector<Case> cases() {
  std::vector<Case> c;
  c.push_back({"minimal grey image", gray_start().idat(gray_rows()).iend().bytes(), true, kGrayPixel});
  {
    Bytes b = gray_start().bytes();
    b.resize(19);
    c.push_back({"signature plus 11 bytes", b, false});
  }
  c.push_back({"IHDR not first",
               PngBuilder().chunk("tEXt", {'a', 0, 'b'}).ihdr(1, 1, 8, 0).idat(gray_rows()).iend().bytes(), false});
  for (size_t len : {12, 14}) {
    Bytes d = ihdr_data(1, 1, 8, 0);
    d.resize(len);
    c.push_back({"IHDR of length " + std::to_string(len),
                 PngBuilder().chunk("IHDR", d).idat(gray_rows()).iend().bytes(), false});
  }
  struct Ihdr {
    const char* name;
    uint32_t w, h;
    uint8_t depth, color, interlace;
    bool ok;
  };
  const Ihdr headers[] = {
      {"grey depth 1", 1, 1, 1, 0, 0, false},      {"grey depth 2", 1, 1, 2, 0, 0, false},
      {"grey depth 4", 1, 1, 4, 0, 0, false},      {"palette depth 16", 1, 1, 16, 3, 0, false},
      {"palette depth 4", 1, 1, 4, 3, 0, false},   {"RGB depth 12", 1, 1, 12, 2, 0, false},
      {"colour type 1", 1, 1, 8, 1, 0, false},     {"colour type 5", 1, 1, 8, 5, 0, false},
      {"colour type 7", 1, 1, 8, 7, 0, false},     {"interlace 2", 1, 1, 8, 0, 2, false},
      {"width 0", 0, 1, 8, 0, 0, false},           {"height 0", 1, 0, 8, 0, 0, false},
      {"grey depth 16", 1, 1, 16, 0, 0, true},     {"grey interlaced", 1, 1, 8, 0, 1, true},
  };
  for (const Ihdr& h : headers) {
    const uint32_t bytes = h.depth == 16 ? 2 : 1;
    c.push_back({std::string("IHDR ") + h.name,
                 PngBuilder().ihdr(h.w, h.h, h.depth, h.color, h.interlace).idat(rows_none({Bytes(bytes, 7)})).iend().bytes(),
                 h.ok});
  }
  for (int field : {10, 11}) {
    Bytes d = ihdr_data(1, 1, 8, 0);
    d[field] = 1;
    c.push_back({field == 10 ? "IHDR compression 1" : "IHDR filter 1",
                 PngBuilder().chunk("IHDR", d).idat(gray_rows()).iend().bytes(), false});
  }
  {
    Bytes b = gray_start().idat(gray_rows()).bytes();
    put_be32(b, 100);  // a chunk claiming 100 bytes, with 8 present
    b.insert(b.end(), {'t', 'E', 'X', 't', 1, 2, 3, 4, 5, 6, 7, 8});
    c.push_back({"chunk longer than the file", b, false});
  }
  c.push_back({"bad CRC on an ancillary chunk",
               gray_start().chunk("tEXt", {'a', 0, 'b'}, true).idat(gray_rows()).iend().bytes(), false});
  c.push_back({"bad CRC on IEND", gray_start().idat(gray_rows()).chunk("IEND", {}, true).bytes(), false});
  c.push_back({"unknown ancillary chunk skipped",
               gray_start().chunk("teSt", {1, 2, 3}).idat(gray_rows()).chunk("zzzz", {}).iend().bytes(), true,
               kGrayPixel});
  c.push_back({"unknown critical chunk", gray_start().chunk("TEST", {1}).idat(gray_rows()).iend().bytes(), false});
  c.push_back({"second IHDR", gray_start().ihdr(1, 1, 8, 0).idat(gray_rows()).iend().bytes(), false});
  c.push_back({"IEND with data", gray_start().idat(gray_rows()).chunk("IEND", {0}).bytes(), false});
  c.push_back({"missing IEND", gray_start().idat(gray_rows()).bytes(), false});
  c.push_back({"fewer than 12 bytes after the last chunk, no IEND",
               gray_start().idat(gray_rows()).raw({0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60}).bytes(), false});
  c.push_back({"bytes after IEND ignored", gray_start().idat(gray_rows()).iend().raw({1, 2, 3, 4, 5}).bytes(), true,
               kGrayPixel});
  c.push_back({"second image after IEND ignored",
               gray_start().idat(gray_rows()).iend().raw(PngBuilder().ihdr(2, 2, 8, 2).iend().bytes()).bytes(), true,
               kGrayPixel});
  c.push_back({"zero-length IDAT only", gray_start().chunk("IDAT", {}).iend().bytes(), false});
  {
    const Bytes z = zlib_stored(gray_rows());
    const Bytes a(z.begin(), z.begin() + 3), b(z.begin() + 3, z.end());
    c.push_back({"stream split over IDATs, one of them empty",
                 gray_start().chunk("IDAT", a).chunk("IDAT", {}).chunk("IDAT", b).iend().bytes(), true, kGrayPixel});
  }

  // Palette and transparency.
  c.push_back({"palette image", palette_start().chunk("PLTE", kTwoEntries).idat(palette_rows()).iend().bytes(), true,
               {10, 20, 30, 255, 40, 50, 60, 255}});
  c.push_back({"palette image without PLTE", palette_start().idat(palette_rows()).iend().bytes(), false});
  c.push_back({"second PLTE replaces the first",
               palette_start().chunk("PLTE", {1, 1, 1, 2, 2, 2, 3, 3, 3}).chunk("PLTE", kTwoEntries)
                   .idat(palette_rows()).iend().bytes(),
               true, {10, 20, 30, 255, 40, 50, 60, 255}});
  c.push_back({"PLTE after IDAT", palette_start().idat(palette_rows()).chunk("PLTE", kTwoEntries).iend().bytes(), true,
               {10, 20, 30, 255, 40, 50, 60, 255}});
  c.push_back({"PLTE of length 0", palette_start().chunk("PLTE", {}).idat(palette_rows()).iend().bytes(), false});
  c.push_back({"PLTE of length 4", palette_start().chunk("PLTE", {1, 2, 3, 4}).idat(palette_rows()).iend().bytes(),
               false});
  c.push_back({"PLTE of 257 entries", palette_start().chunk("PLTE", Bytes(771, 1)).idat(palette_rows()).iend().bytes(),
               false});
  c.push_back({"PLTE of 256 entries", palette_start().chunk("PLTE", Bytes(768, 1)).idat(palette_rows()).iend().bytes(),
               true, {1, 1, 1, 255, 1, 1, 1, 255}});
  c.push_back({"PLTE on a grey image is ignored",
               gray_start().chunk("PLTE", kTwoEntries).idat(gray_rows()).iend().bytes(), true, kGrayPixel});
  c.push_back({"palette tRNS", palette_start().chunk("PLTE", kTwoEntries).chunk("tRNS", {9}).idat(palette_rows())
                                    .iend().bytes(),
               true, {10, 20, 30, 9, 40, 50, 60, 255}});
  c.push_back({"palette tRNS before PLTE",
               palette_start().chunk("tRNS", {9}).chunk("PLTE", kTwoEntries).idat(palette_rows()).iend().bytes(),
               false});
  c.push_back({"empty palette tRNS before PLTE",
               palette_start().chunk("tRNS", {}).chunk("PLTE", kTwoEntries).idat(palette_rows()).iend().bytes(), true,
               {10, 20, 30, 255, 40, 50, 60, 255}});
  c.push_back({"palette tRNS longer than the palette",
               palette_start().chunk("PLTE", kTwoEntries).chunk("tRNS", {1, 2, 3}).idat(palette_rows()).iend().bytes(),
               false});
  // Surplus transparency entries left by a later, shorter palette are ignored.
  c.push_back({"tRNS longer than a later, shorter PLTE",
               palette_start().chunk("PLTE", {1, 1, 1, 2, 2, 2, 3, 3, 3}).chunk("tRNS", {5, 6, 7})
                   .chunk("PLTE", kTwoEntries).idat(palette_rows()).iend().bytes(),
               true, {10, 20, 30, 5, 40, 50, 60, 6}});
  c.push_back({"grey tRNS", gray_start().chunk("tRNS", {0, 7}).idat(gray_rows()).iend().bytes(), true, {7, 7, 7, 0}});
  c.push_back({"grey tRNS of length 0", gray_start().chunk("tRNS", {}).idat(gray_rows()).iend().bytes(), false});
  c.push_back({"RGB tRNS of length 2",
               PngBuilder().ihdr(1, 1, 8, 2).chunk("tRNS", {0, 1}).idat(rows_none({{1, 2, 3}})).iend().bytes(), false});
  c.push_back({"RGB tRNS", PngBuilder().ihdr(1, 1, 8, 2).chunk("tRNS", {0, 1, 0, 2, 0, 3}).idat(rows_none({{1, 2, 3}}))
                                .iend().bytes(),
               true, {1, 2, 3, 0}});
  c.push_back({"grey + alpha tRNS",
               PngBuilder().ihdr(1, 1, 8, 4).chunk("tRNS", {0, 1}).idat(rows_none({{1, 2}})).iend().bytes(), false});
  c.push_back({"RGBA tRNS", PngBuilder().ihdr(1, 1, 8, 6).chunk("tRNS", {0, 1, 0, 2, 0, 3})
                                 .idat(rows_none({{1, 2, 3, 4}})).iend().bytes(),
               false});

  // Animation.
  const Bytes canvas_gray = {9, 9, 9, 255, 9, 9, 9, 255};
  c.push_back({"fcTL before IDAT: IDAT is frame 0",
               anim_start(1).chunk("fcTL", fctl_data(2, 1, 0, 0)).idat(rgba_rows(2, 9)).iend().bytes(), true,
               canvas_gray});
  c.push_back({"IDAT before fcTL: a frame of its own",
               anim_start(1).idat(rgba_rows(2, 1)).chunk("fcTL", fctl_data(2, 1, 0, 0))
                   .chunk("fdAT", fdat_data(frame_z(2, 9))).iend().bytes(),
               true, canvas_gray});
  c.push_back({"IDAT before fcTL, frame without fdAT",
               anim_start(1).idat(rgba_rows(2, 1)).chunk("fcTL", fctl_data(2, 1, 0, 0)).iend().bytes(), false});
  c.push_back({"frame without data",
               anim_start(2).chunk("fcTL", fctl_data(2, 1, 0, 0)).idat(rgba_rows(2, 9))
                   .chunk("fcTL", fctl_data(1, 1, 0, 0)).iend().bytes(),
               false});
  c.push_back({"acTL after IDAT",
               PngBuilder().ihdr(2, 1, 8, 6).idat(rgba_rows(2, 9)).chunk("acTL", actl_data(1))
                   .chunk("fcTL", fctl_data(2, 1, 0, 0)).chunk("fdAT", fdat_data(frame_z(2, 9))).iend().bytes(),
               false});
  c.push_back({"acTL after a zero-length IDAT",
               PngBuilder().ihdr(2, 1, 8, 6).chunk("IDAT", {}).chunk("acTL", actl_data(1))
                   .chunk("fcTL", fctl_data(2, 1, 0, 0)).idat(rgba_rows(2, 9)).iend().bytes(),
               false});
  c.push_back({"second acTL",
               anim_start(1).chunk("acTL", actl_data(1)).chunk("fcTL", fctl_data(2, 1, 0, 0)).idat(rgba_rows(2, 9))
                   .iend().bytes(),
               false});
  c.push_back({"acTL of length 7",
               PngBuilder().ihdr(2, 1, 8, 6).chunk("acTL", {0, 0, 0, 1, 0, 0, 0}).chunk("fcTL", fctl_data(2, 1, 0, 0))
                   .idat(rgba_rows(2, 9)).iend().bytes(),
               false});
  c.push_back({"fcTL without acTL",
               PngBuilder().ihdr(2, 1, 8, 6).chunk("fcTL", fctl_data(2, 1, 0, 0)).idat(rgba_rows(2, 9)).iend().bytes(),
               false});
  c.push_back({"acTL declaring 0 frames",
               anim_start(0).chunk("fcTL", fctl_data(2, 1, 0, 0)).idat(rgba_rows(2, 9)).iend().bytes(), false});
  c.push_back({"acTL without any fcTL", anim_start(1).idat(rgba_rows(2, 9)).iend().bytes(), false});
  {
    auto frames = [&](uint32_t declared, int present) {
      PngBuilder b = anim_start(declared);
      b.chunk("fcTL", fctl_data(2, 1, 0, 0)).idat(rgba_rows(2, 9));
      for (int i = 1; i < present; i++) b.chunk("fcTL", fctl_data(1, 1, 1, 0)).chunk("fdAT", fdat_data(frame_z(1, 9)));
      return b.iend().bytes();
    };
    c.push_back({"3 frames declared, 2 present", frames(3, 2), true, canvas_gray});
    c.push_back({"3 frames declared, 3 present", frames(3, 3), true, canvas_gray});
    c.push_back({"3 frames declared, 4 present", frames(3, 4), false});
  }
  struct Fctl {
    const char* name;
    uint32_t w, h, x, y;
    uint8_t dispose, blend;
    size_t length;
    bool ok;
  };
  const Fctl fctls[] = {
      {"reaching the right edge", 1, 1, 1, 0, 0, 0, 26, true},
      {"one past the right edge", 2, 1, 1, 0, 0, 0, 26, false},
      {"one past the bottom edge", 1, 1, 0, 1, 0, 0, 26, false},
      {"offset wrapping around", 2, 1, 0xFFFFFFFF, 0, 0, 0, 26, false},
      {"x offset beyond the canvas", 1, 1, 3, 0, 0, 0, 26, false},
      {"width 0", 0, 1, 0, 0, 0, 0, 26, false},
      {"height 0", 1, 0, 0, 0, 0, 0, 26, false},
      {"dispose 2", 1, 1, 0, 0, 2, 0, 26, true},
      {"dispose 3", 1, 1, 0, 0, 3, 0, 26, false},
      {"blend 1", 1, 1, 0, 0, 0, 1, 26, true},
      {"blend 2", 1, 1, 0, 0, 0, 2, 26, false},
      {"length 25", 1, 1, 0, 0, 0, 0, 25, false},
      {"length 27", 1, 1, 0, 0, 0, 0, 27, false},
  };
  for (const Fctl& f : fctls) {
    Bytes d = fctl_data(f.w, f.h, f.x, f.y, f.dispose, f.blend);
    d.resize(f.length);
    c.push_back({std::string("fcTL ") + f.name,
                 anim_start(1).idat(rgba_rows(2, 1)).chunk("fcTL", d).chunk("fdAT", fdat_data(frame_z(f.w, 9)))
                     .iend().bytes(),
                 f.ok});
  }
  c.push_back({"fdAT of length 4",
               anim_start(1).idat(rgba_rows(2, 1)).chunk("fcTL", fctl_data(2, 1, 0, 0)).chunk("fdAT", {0, 0, 0, 1})
                   .chunk("fdAT", fdat_data(frame_z(2, 9))).iend().bytes(),
               false});
  c.push_back({"fdAT before any fcTL",
               anim_start(1).idat(rgba_rows(2, 1)).chunk("fdAT", fdat_data(frame_z(2, 9)))
                   .chunk("fcTL", fctl_data(2, 1, 0, 0)).chunk("fdAT", fdat_data(frame_z(2, 9))).iend().bytes(),
               false});
  c.push_back({"fdAT without acTL",
               PngBuilder().ihdr(2, 1, 8, 6).idat(rgba_rows(2, 1)).chunk("fdAT", fdat_data(frame_z(2, 9))).iend()
                   .bytes(),
               false});
  {
    const Bytes z = frame_z(2, 9);
    c.push_back({"frame data split over fdATs",
                 anim_start(1).idat(rgba_rows(2, 1)).chunk("fcTL", fctl_data(2, 1, 0, 0))
                     .chunk("fdAT", fdat_data(Bytes(z.begin(), z.begin() + 5)))
                     .chunk("fdAT", fdat_data(Bytes(z.begin() + 5, z.end()))).iend().bytes(),
                 true, canvas_gray});
  }
  return c;
}

class ChunkRules : public bntest::HostTest {};

TEST_F(ChunkRules, Table) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const uint64_t before = host().stats().live_bytes;
    {
      bn::png::Image image;
      const bool ok = bn::png::load_memory(c.file.data(), c.file.size(), image);
      EXPECT_EQ(ok, c.accepted);
      if (ok && !c.pixels.empty()) {
        ASSERT_EQ(image.pixels.size(), c.pixels.size());
        EXPECT_EQ(Bytes(image.pixels.begin(), image.pixels.end()), c.pixels);
      }
      if (!ok) {
        EXPECT_EQ(image.width, 0u);
        EXPECT_EQ(image.height, 0u);
        EXPECT_EQ(image.pixels.size(), 0u);
        // Everything a rejected load took is back.
        EXPECT_EQ(host().stats().live_bytes, before);
      }
    }
    EXPECT_EQ(host().stats().live_bytes, before);
  }
}

}  // namespace
