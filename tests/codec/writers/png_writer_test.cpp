#include <algorithm>
#include <random>

#include "codec/deflate/checksum.h"
#include "codec/image.h"
#include "codec/png/png_writer.h"
#include "tests/codec/file_layer_hooks.h"
#include "tests/codec/writers/writer_support.h"

namespace {

using namespace writertest;
using bn::png::save_png_rgba8_file;

class PngWriter : public HookedHostTest {
 protected:
  // The filtered image buffer of a written file, checked on the way: every CRC, the stored
  // blocks' NLEN, the Adler-32 trailer.
  static Bytes filtered_of(const Bytes& file, std::vector<StoredBlock>* blocks_out = nullptr) {
    std::vector<Chunk> chunks = png_chunks(file);
    for (const Chunk& c : chunks) {
      uint32_t crc = bn::png::crc32_update_bytewise(0, reinterpret_cast<const uint8_t*>(c.type.data()), 4);
      crc = bn::png::crc32_update_bytewise(crc, c.data.data(), c.data.size());
      EXPECT_EQ(c.crc, crc) << c.type;
    }
    Bytes zlib = idat_stream(chunks);
    Bytes filtered;
    std::vector<StoredBlock> blocks;
    EXPECT_TRUE(stored_blocks(zlib, filtered, blocks));
    for (const StoredBlock& b : blocks) EXPECT_EQ(b.len ^ 0xFFFF, b.nlen);
    if (zlib.size() >= 4) EXPECT_EQ(be32(&zlib[zlib.size() - 4]), bn::png::adler32(filtered.data(), filtered.size()));
    if (blocks_out) *blocks_out = blocks;
    return filtered;
  }
};

TEST_F(PngWriter, OneRedPixelIs73Bytes) {
  const uint8_t red[4] = {255, 0, 0, 255};
  ASSERT_TRUE(save_png_rgba8_file("red.png", red, 1, 1));
  const Bytes expected = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A,                          // signature
      0x00, 0x00, 0x00, 0x0D, 'I', 'H', 'D', 'R', 0x00, 0x00, 0x00, 0x01,        // IHDR
      0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89,
      0x00, 0x00, 0x00, 0x10, 'I', 'D', 'A', 'T', 0x78, 0x01, 0x01, 0x05, 0x00,  // IDAT
      0xFA, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x05, 0x00, 0x01, 0xFF, 0xFA, 0x5C, 0x88, 0xD1,
      0x00, 0x00, 0x00, 0x00, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};     // IEND
  ASSERT_EQ(expected.size(), 73u);
  EXPECT_EQ(stored("red.png"), expected);
}

TEST_F(PngWriter, FilterChoicesOfSmallPictures) {
  struct Case {
    const char* name;
    int width, height;
    Bytes pixels;
    Bytes filtered;
  };
  const std::vector<Case> cases = {
      {"equal pixels in a row: Sub", 2, 1, {10, 10, 10, 10, 10, 10, 10, 10}, {1, 10, 10, 10, 10, 0, 0, 0, 0}},
      {"equal rows: None then Up", 1, 2, {200, 200, 200, 200, 200, 200, 200, 200},
       {0, 200, 200, 200, 200, 2, 0, 0, 0, 0}},
      {"all zero: None everywhere", 2, 2, Bytes(16, 0), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"Sub cost equal to None: None", 1, 1, {255, 0, 0, 255}, {0, 255, 0, 0, 255}},
      // Second row: None 4 x 1, Sub 4 x 1, Up 4 x 1: ties go to None.
      {"three-way tie: None", 1, 2, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1}},
      // Second row: Up cost 8 x 2 = 16, Sub cost 4 x 10 + 4 x 0 = 40, None 80: Up.
      {"Up strictly cheapest", 2, 2, {8, 8, 8, 8, 8, 8, 8, 8, 10, 10, 10, 10, 10, 10, 10, 10},
       {1, 8, 8, 8, 8, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
      // Differences are taken modulo 256: 250 - 252 is 254, whose cost is 2.
      {"negative differences wrap", 1, 2, {252, 252, 252, 252, 250, 250, 250, 250},
       {0, 252, 252, 252, 252, 2, 254, 254, 254, 254}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(save_png_rgba8_file("f.png", c.pixels.data(), c.width, c.height));
    EXPECT_EQ(filtered_of(stored("f.png")), c.filtered);
  }
}

TEST_F(PngWriter, StoredBlocksAt65535FilteredBytes) {
  struct Case {
    int height;
    std::vector<std::pair<uint8_t, uint16_t>> blocks;  // header byte, LEN
  };
  // 1-pixel rows are 5 filtered bytes: 13107 rows fill one block exactly.
  const std::vector<Case> cases = {
      {13107, {{0x01, 65535}}},
      {13108, {{0x00, 65535}, {0x01, 5}}},
      {26214, {{0x00, 65535}, {0x01, 65535}}},
      {26215, {{0x00, 65535}, {0x00, 65535}, {0x01, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    Bytes pixels = random_pixels(1, c.height, 5);
    ASSERT_TRUE(save_png_rgba8_file("tall.png", pixels.data(), 1, c.height));
    std::vector<StoredBlock> blocks;
    Bytes filtered = filtered_of(stored("tall.png"), &blocks);
    EXPECT_EQ(filtered.size(), static_cast<size_t>(c.height) * 5);
    ASSERT_EQ(blocks.size(), c.blocks.size());
    for (size_t i = 0; i < blocks.size(); i++) {
      EXPECT_EQ(blocks[i].header, c.blocks[i].first);
      EXPECT_EQ(blocks[i].len, c.blocks[i].second);
    }
  }
}

TEST_F(PngWriter, IdatChunksOf262144Bytes) {
  struct Case {
    int width, height;
  };
  // zlib sizes: 64x64: 16454 (one chunk); 256x255: 261408 (one); 256x256: 262433 (two);
  // 700x300: 840791 (four).
  for (Case c : std::vector<Case>{{64, 64}, {256, 255}, {256, 256}, {700, 300}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Bytes pixels = gradient_pixels(c.width, c.height);
    ASSERT_TRUE(save_png_rgba8_file("big.png", pixels.data(), c.width, c.height));
    Bytes file = stored("big.png");
    std::vector<Chunk> chunks = png_chunks(file);
    uint64_t filtered = static_cast<uint64_t>(c.height) * (1 + 4 * c.width);
    uint64_t blocks = (filtered + 65534) / 65535;
    uint64_t zlib = 2 + 5 * blocks + filtered + 4;
    uint64_t idats = (zlib + 262143) / 262144;
    ASSERT_EQ(chunks.size(), 2 + idats);
    EXPECT_EQ(chunks.front().type, "IHDR");
    EXPECT_EQ(chunks.back().type, "IEND");
    for (size_t i = 1; i + 1 < chunks.size(); i++) {
      EXPECT_EQ(chunks[i].type, "IDAT");
      size_t expect = i + 2 < chunks.size() ? 262144 : static_cast<size_t>(zlib - 262144 * (idats - 1));
      EXPECT_EQ(chunks[i].data.size(), expect);
    }
    EXPECT_EQ(file.size(), 8 + 25 + zlib + 12 * idats + 12);
    EXPECT_EQ(filtered_of(file).size(), filtered);
  }
}

// Each form of the cost sums against the plain per-byte sums, on rows that stress the sign rule
// (values near 0 and 128) and every length of the bytes after the last whole register.
TEST(PngFilterCosts, EveryFormMatchesBytewise) {
  std::mt19937 rng(11);
  const uint8_t edges[] = {0, 1, 127, 128, 129, 255};
  bntest::for_each_variant(bn::png::kRowCostsVariants, [&](const auto& v) {
    for (int round = 0; round < 400; round++) {
      size_t pixels = 1 + (round < 100 ? round : rng() % (round < 300 ? 40 : 1500));
      size_t len = pixels * 4;
      std::vector<uint8_t> cur(len), prev(len);
      for (size_t i = 0; i < len; i++) {
        bool edge = round % 3 == 0;
        cur[i] = edge ? edges[rng() % 6] : static_cast<uint8_t>(rng());
        prev[i] = edge ? edges[rng() % 6] : static_cast<uint8_t>(rng());
      }
      for (const uint8_t* p : {static_cast<const uint8_t*>(nullptr), static_cast<const uint8_t*>(prev.data())}) {
        bn::png::RowCosts plain = bn::png::row_costs_bytewise(cur.data(), p, len);
        bn::png::RowCosts fast = v.fn(cur.data(), p, len);
        ASSERT_EQ(fast.none, plain.none) << len;
        ASSERT_EQ(fast.sub, plain.sub) << len;
        if (p != nullptr) ASSERT_EQ(fast.up, plain.up) << len;
      }
    }
    // The largest costs: every byte 128 (cost 128).
    std::vector<uint8_t> worst(4 * 4000, 128), zero(4 * 4000, 0);
    bn::png::RowCosts c = v.fn(worst.data(), zero.data(), worst.size());
    EXPECT_EQ(c.none, 128u * worst.size());
    EXPECT_EQ(c.up, 128u * worst.size());
    EXPECT_EQ(c.sub, 128u * 4);
  });
}

// Each form of the filtered-row writer against the plain one: every filter, pieces of a row
// from every start (the first pixel's Sub bytes included) and of every length, with the
// Adler-32 they return from a running value.
TEST(PngFilterRows, EveryFormMatchesBytewise) {
  std::mt19937 rng(12);
  const size_t len = 4 * 3000;
  std::vector<uint8_t> cur(len), prev(len);
  for (auto& b : cur) b = static_cast<uint8_t>(rng() % 4 == 0 ? 255 : rng());
  for (auto& b : prev) b = static_cast<uint8_t>(rng());
  bntest::for_each_variant(bn::png::kFilterRowVariants, [&](const auto& v) {
    for (bn::png::RowFilter f : {bn::png::kFilterNone, bn::png::kFilterSub, bn::png::kFilterUp}) {
      for (int round = 0; round < 600; round++) {
        const size_t from = round < 10 ? round : rng() % len;
        const size_t n = round < 300 ? rng() % 300 : rng() % (len - from + 1);
        const size_t to = from + n <= len ? from + n : len;
        const uint32_t adler = 1 + static_cast<uint32_t>(rng() % 65521) * 65536 + static_cast<uint32_t>(rng() % 65521);
        std::vector<uint8_t> got(to - from + 8, 0xEE), want(to - from + 8, 0xEE);
        const uint32_t a = v.fn(f, cur.data(), prev.data(), from, to, got.data(), adler);
        const uint32_t b = bn::png::filter_row_bytewise(f, cur.data(), prev.data(), from, to, want.data(), adler);
        ASSERT_EQ(got, want) << int(f) << " " << from << ".." << to;
        ASSERT_EQ(a, b) << int(f) << " " << from << ".." << to;
      }
    }
  });
}

// The whole file built by the fast forms against the plain build, for widths whose rows cross
// stored-block and chunk ends at many different places.
TEST_F(PngWriter, FastBuildMatchesThePlainBuild) {
  for (uint32_t width : {1u, 3u, 7u, 64u, 1000u, 16383u, 16384u, 20000u}) {
    uint32_t height = width > 1000 ? 9 : 200;
    Bytes pixels = random_pixels(width, height, width);
    for (size_t i = 0; i < pixels.size(); i += 7) pixels[i] = 0;  // some rows cheaper to filter
    bn::png::PngLayout layout;
    ASSERT_TRUE(bn::png::png_layout(width, height, layout));
    Bytes fast(layout.file_bytes + 1, 0xAA), plain(layout.file_bytes + 1, 0xAA);
    bn::png::build_png_file(pixels.data(), width, height, layout, fast.data());
    bn::png::build_png_file(pixels.data(), width, height, layout, plain.data(), true);
    EXPECT_EQ(fast, plain) << width;
    EXPECT_EQ(fast.back(), 0xAA) << "nothing past the file";
  }
}

TEST(PngLayout, FilesTheHostCannotStoreAreRefused) {
  bn::png::PngLayout layout;
  EXPECT_TRUE(bn::png::png_layout(1, 1, layout));
  EXPECT_EQ(layout.file_bytes, 73u);
  EXPECT_TRUE(bn::png::png_layout(32000, 32000, layout));   // 4.10e9 bytes: still fits
  EXPECT_FALSE(bn::png::png_layout(32768, 32768, layout));  // beyond 2^32 bytes
  EXPECT_FALSE(bn::png::png_layout(0x7FFFFFFF, 0x7FFFFFFF, layout));
}

TEST_F(PngWriter, BadArgumentsCreateNoFile) {
  const uint8_t px[4] = {1, 2, 3, 4};
  EXPECT_FALSE(save_png_rgba8_file(nullptr, px, 1, 1));
  EXPECT_FALSE(save_png_rgba8_file("a.png", nullptr, 1, 1));
  EXPECT_FALSE(save_png_rgba8_file("a.png", px, 0, 1));
  EXPECT_FALSE(save_png_rgba8_file("a.png", px, 1, 0));
  EXPECT_FALSE(save_png_rgba8_file("a.png", px, -1, 1));
  EXPECT_FALSE(save_png_rgba8_file("a.png", px, 1, -5));
  EXPECT_TRUE(host().file_names().empty());
}

// The file is built whole and handed to the file layer in one write, after the open; a short
// write is false and leaves nothing stored, and the file is closed either way.
TEST_F(PngWriter, WritesOnceAndStopsAtAShortWrite) {
  Bytes pixels = gradient_pixels(8, 8);
  bntest::hooks().record = true;
  ASSERT_TRUE(save_png_rgba8_file("w.png", pixels.data(), 8, 8));
  const size_t size = stored("w.png").size();
  EXPECT_EQ(bntest::hooks().calls,
            (std::vector<std::string>{"fopen wb", "fwrite_owned " + std::to_string(size), "fclose"}));
  host().remove_file("w.png");
  bntest::reset_hooks();
  bntest::hooks().record = true;
  bntest::hooks().short_fwrite = 1;
  const uint64_t live = host().stats().live_bytes;
  EXPECT_FALSE(save_png_rgba8_file("w.png", pixels.data(), 8, 8));
  EXPECT_EQ(bntest::hooks().calls.back(), "fclose");
  EXPECT_FALSE(host().has_file("w.png"));
  EXPECT_EQ(host().stats().live_bytes, live);
}

// The file's bytes are the stream's buffer: one allocation of exactly the file's size, no
// second copy, and the store receives those bytes.
TEST_F(PngWriter, TheFileLayerTakesTheBuiltFile) {
  Bytes pixels = random_pixels(300, 200, 9);
  bn::png::PngLayout layout;
  ASSERT_TRUE(bn::png::png_layout(300, 200, layout));
  const uint64_t calls = host().stats().allocate_calls, live = host().stats().live_bytes;
  host().reset_peak();
  ASSERT_TRUE(save_png_rgba8_file("t.png", pixels.data(), 300, 200));
  EXPECT_EQ(host().stats().live_bytes, live);
  EXPECT_EQ(host().stats().largest_request, layout.file_bytes);
  EXPECT_LE(host().stats().peak_bytes - live, layout.file_bytes + 4096) << "the file once, and the stream record";
  EXPECT_LE(host().stats().allocate_calls - calls, 3u);
  EXPECT_EQ(stored("t.png").size(), layout.file_bytes);
}

TEST_F(PngWriter, FailingCloseOrOpenIsFalse) {
  Bytes pixels = gradient_pixels(4, 4);
  host().fail_call(bnhost::Service::Store, 1);
  EXPECT_FALSE(save_png_rgba8_file("c.png", pixels.data(), 4, 4));
  EXPECT_FALSE(host().has_file("c.png"));
  bntest::hooks().fail_fopen = 1;
  EXPECT_FALSE(save_png_rgba8_file("c.png", pixels.data(), 4, 4));
  EXPECT_FALSE(host().has_file("c.png"));
}

TEST_F(PngWriter, ARefusedBufferLeavesNoFileAndNoMemory) {
  Bytes pixels = gradient_pixels(300, 300);
  uint64_t live = host().stats().live_bytes;
  host().set_budget(live + 100000);  // far less than the 360 KB of chunks
  EXPECT_FALSE(save_png_rgba8_file("m.png", pixels.data(), 300, 300));
  EXPECT_FALSE(host().has_file("m.png"));
  EXPECT_EQ(host().stats().live_bytes, live);
}

TEST_F(PngWriter, WriteChunkRefusesNullDataWithALength) {
  BNFSFile* f = bnfs_fopen("chunk.bin", "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(bn::png::write_chunk(f, "tEXt", nullptr, 3));
  EXPECT_TRUE(bn::png::write_chunk(f, "IEND", nullptr, 0));
  ASSERT_EQ(bnfs_fclose(f), 0);
  EXPECT_EQ(stored("chunk.bin"), (Bytes{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
}

}  // namespace
