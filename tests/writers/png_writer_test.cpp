#include <algorithm>
#include <random>

#include "codec/deflate/checksum.h"
#include "codec/image.h"
#include "codec/png/png_writer.h"
#include "tests/entry/file_layer_hooks.h"
#include "tests/writers/writer_support.h"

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

// The vector and word-at-a-time cost sums against the plain per-byte sums, on rows that stress
// the sign rule (values near 0 and 128), the 255-word flush and the 4, 8 or 12 bytes after the
// last whole block.
TEST(PngFilterCosts, WordAtATimeMatchesBytewise) {
  std::mt19937 rng(11);
  const uint8_t edges[] = {0, 1, 127, 128, 129, 255};
  for (int round = 0; round < 400; round++) {
    size_t pixels = 1 + rng() % (round < 300 ? 40 : 1500);
    size_t len = pixels * 4;
    std::vector<uint8_t> cur(len), prev(len);
    for (size_t i = 0; i < len; i++) {
      bool edge = round % 3 == 0;
      cur[i] = edge ? edges[rng() % 6] : static_cast<uint8_t>(rng());
      prev[i] = edge ? edges[rng() % 6] : static_cast<uint8_t>(rng());
    }
    for (const uint8_t* p : {static_cast<const uint8_t*>(nullptr), static_cast<const uint8_t*>(prev.data())}) {
      bn::png::RowCosts plain = bn::png::row_costs_bytewise(cur.data(), p, len);
      for (bn::png::RowCosts fast : {bn::png::row_costs(cur.data(), p, len), bn::png::row_costs_words(cur.data(), p, len)}) {
        ASSERT_EQ(fast.none, plain.none) << len;
        ASSERT_EQ(fast.sub, plain.sub) << len;
        if (p != nullptr) ASSERT_EQ(fast.up, plain.up) << len;
      }
    }
  }
  // The largest costs: every byte 128 (cost 128), so the 16-bit lanes are filled to their limit.
  std::vector<uint8_t> worst(4 * 4000, 128), zero(4 * 4000, 0);
  for (bn::png::RowCosts c : {bn::png::row_costs(worst.data(), zero.data(), worst.size()),
                              bn::png::row_costs_words(worst.data(), zero.data(), worst.size())}) {
    EXPECT_EQ(c.none, 128u * worst.size());
    EXPECT_EQ(c.up, 128u * worst.size());
    EXPECT_EQ(c.sub, 128u * 4);
  }
}

// Rows filtered straight into the chunk buffer against rows that all go through the row buffer,
// for widths whose rows cross stored-block and chunk ends at many different places.
TEST_F(PngWriter, DirectRowsMatchThePlainPath) {
  for (uint32_t width : {1u, 3u, 64u, 1000u, 16383u, 16384u, 20000u}) {
    uint32_t height = width > 1000 ? 9 : 200;
    Bytes pixels = random_pixels(width, height, width);
    for (size_t i = 0; i < pixels.size(); i += 7) pixels[i] = 0;  // some rows cheaper to filter
    bn::vector<uint8_t> fast, plain;
    ASSERT_TRUE(bn::png::build_png_idat(pixels.data(), width, height, fast, true));
    ASSERT_TRUE(bn::png::build_png_idat(pixels.data(), width, height, plain, false));
    ASSERT_EQ(fast.size(), plain.size()) << width;
    EXPECT_TRUE(std::equal(fast.begin(), fast.end(), plain.begin())) << width;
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

TEST_F(PngWriter, WritesInOrderAndStopsAtAShortWrite) {
  Bytes pixels = gradient_pixels(8, 8);
  bntest::hooks().record = true;
  ASSERT_TRUE(save_png_rgba8_file("w.png", pixels.data(), 8, 8));
  const size_t idat_and_iend = stored("w.png").size() - 33;
  EXPECT_EQ(bntest::hooks().calls,
            (std::vector<std::string>{"fopen wb", "fwrite 8", "fwrite 4", "fwrite 4", "fwrite 13", "fwrite 4",
                                      "fwrite " + std::to_string(idat_and_iend), "fclose"}));
  // A short write anywhere: false, nothing written after it, the file still closed and what
  // was written before stored.
  for (int nth = 1; nth <= 6; nth++) {
    SCOPED_TRACE(nth);
    host().remove_file("w.png");
    bntest::reset_hooks();
    bntest::hooks().record = true;
    bntest::hooks().short_fwrite = nth;
    EXPECT_FALSE(save_png_rgba8_file("w.png", pixels.data(), 8, 8));
    ASSERT_EQ(bntest::hooks().calls.size(), 1 + static_cast<size_t>(nth) + 1);
    EXPECT_EQ(bntest::hooks().calls.back(), "fclose");
    const size_t before[] = {0, 8, 12, 16, 29, 33};
    EXPECT_EQ(stored("w.png").size(), before[nth - 1]);
    if (nth == 1) EXPECT_FALSE(host().has_file("w.png"));
  }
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
