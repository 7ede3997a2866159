// The frame decoder inflates a piece at a time through a window. Its answers must be those of
// decoding the whole stream first: here every image stream of the corpora (still images and
// animation frames) is decoded with every piece size from one row to the whole image and
// compared with a plain whole-buffer decode written below, and a few streams are cut, split and
// damaged at every byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "codec/bytes.h"
#include "codec/deflate/inflater.h"
#include "codec/png/frame_decoder.h"
#include "codec/png/row_convert.h"
#include "codec/png/unfilter.h"
#include "png_builder.h"
#include "tests/support/test_support.h"

namespace {

using bn::png::DecodeTables;
using bn::png::Header;
using pngtest::Bytes;

// One image stream of a file: the still image (or default image) or one animation frame.
struct ImageStream {
  std::string name;
  Header header;
  DecodeTables tables;
  std::vector<std::pair<size_t, size_t>> spans;  // offset and size in the file
};

uint32_t be32(const uint8_t* p) { return bn::load_be32(p); }

// The streams of a PNG or APNG file, read without checking CRCs (the decoder behind the chunk
// walk is what is compared here). Files that are no PNG give none.
std::vector<ImageStream> streams_of(const std::string& name, const Bytes& file) {
  std::vector<ImageStream> out;
  if (file.size() < 8 + 25 || std::memcmp(&file[12], "IHDR", 4) != 0) return out;
  Header h;
  h.width = be32(&file[16]);
  h.height = be32(&file[20]);
  h.bit_depth = file[24];
  h.color_type = file[25];
  h.interlace = file[28];
  if (h.width == 0 || h.height == 0 || h.interlace > 1) return out;
  const bool depth_ok = h.color_type == 3 ? h.bit_depth == 8 : h.bit_depth == 8 || h.bit_depth == 16;
  if (!depth_ok || h.color_type == 1 || h.color_type == 5 || h.color_type > 6) return out;
  Bytes palette, trns;
  ImageStream still = {name, h, {}, {}};
  std::vector<ImageStream> frames;
  bool idat_seen = false;
  Header first_frame;  // an fcTL before any IDAT makes the IDAT image frame 0, at its size
  bool frame_before_idat = false;
  size_t pos = 8;
  while (pos + 12 <= file.size()) {
    const uint32_t len = be32(&file[pos]);
    if (len > file.size() - pos - 12) break;
    const uint8_t* type = &file[pos + 4];
    const size_t data = pos + 8;
    if (std::memcmp(type, "PLTE", 4) == 0) palette.assign(&file[data], &file[data] + len);
    if (std::memcmp(type, "tRNS", 4) == 0) trns.assign(&file[data], &file[data] + len);
    if (std::memcmp(type, "IDAT", 4) == 0) {
      idat_seen = true;
      if (len > 0) still.spans.push_back({data, len});
    }
    if (std::memcmp(type, "fcTL", 4) == 0 && len == 26) {
      Header fh = h;
      fh.width = be32(&file[data + 4]);
      fh.height = be32(&file[data + 8]);
      if (!idat_seen && frames.empty() && !frame_before_idat) {
        frame_before_idat = true;
        first_frame = fh;
      } else {
        frames.push_back({name + " frame " + std::to_string(frames.size() + 1), fh, {}, {}});
      }
    }
    if (std::memcmp(type, "fdAT", 4) == 0 && len > 4 && !frames.empty()) frames.back().spans.push_back({data + 4, len - 4});
    if (std::memcmp(type, "IEND", 4) == 0) break;
    pos += 12 + size_t(len);
  }
  if (frame_before_idat) {
    still.header.width = first_frame.width;
    still.header.height = first_frame.height;
  }
  out.push_back(still);
  for (ImageStream& f : frames) out.push_back(f);
  for (ImageStream& s : out) {
    DecodeTables& t = s.tables;
    if (h.color_type == 0 && trns.size() == 2) {
      t.has_gray_key = true;
      t.gray_key = bn::load_be16(trns.data());
    }
    if (h.color_type == 2 && trns.size() == 6) {
      t.has_rgb_key = true;
      t.red_key = bn::load_be16(trns.data());
      t.green_key = bn::load_be16(trns.data() + 2);
      t.blue_key = bn::load_be16(trns.data() + 4);
    }
    if (h.color_type == 3) {
      for (size_t i = 0; i < palette.size() / 3; i++) {
        for (int c = 0; c < 3; c++) t.palette_rgba.push_back(palette[3 * i + c]);
        t.palette_rgba.push_back(i < trns.size() ? trns[i] : 255);
      }
    }
  }
  out.erase(std::remove_if(out.begin(), out.end(), [](const ImageStream& s) { return s.spans.empty(); }), out.end());
  return out;
}

// The whole-buffer decode, as plainly as the format reads: inflate all, then every pass's rows.
bool whole_decode(const Header& h, const Bytes& z, const DecodeTables& tables, Bytes& pixels) {
  bn::vector<uint8_t> raw;
  if (!bn::png::Inflater::inflate_bytes(z.data(), z.size(), raw)) return false;
  uint64_t needed = 0;
  if (!bn::png::png_frame_data_size(h, needed) || raw.size() != needed) return false;
  static const uint32_t kSamples[7] = {1, 0, 3, 1, 2, 0, 4};
  const size_t bytes_per_pixel = kSamples[h.color_type] * h.bit_depth / 8;
  pixels.assign(size_t(h.width) * h.height * 4, 0);
  size_t at = 0;
  for (int p = 0; p < (h.interlace ? 7 : 1); p++) {
    const uint32_t x0 = h.interlace ? bn::png::kAdam7StartX[p] : 0, y0 = h.interlace ? bn::png::kAdam7StartY[p] : 0;
    const uint32_t dx = h.interlace ? bn::png::kAdam7StepX[p] : 1, dy = h.interlace ? bn::png::kAdam7StepY[p] : 1;
    if (h.width <= x0 || h.height <= y0) continue;
    const uint32_t w = (h.width - 1 - x0) / dx + 1, rows = (h.height - 1 - y0) / dy + 1;
    const size_t length = w * bytes_per_pixel;
    std::vector<uint8_t> prev(length), cur(length), rgba(size_t(w) * 4);
    for (uint32_t r = 0; r < rows; r++) {
      const uint8_t filter = raw[at];
      if (!bn::png::unfilter_row_plain(filter, cur.data(), &raw[at + 1], r == 0 ? nullptr : prev.data(), length,
                                       bytes_per_pixel))
        return false;
      at += 1 + length;
      if (!bn::png::convert_row_to_rgba8_plain(h, tables, cur.data(), w, rgba.data())) return false;
      for (uint32_t i = 0; i < w; i++) {
        std::copy_n(&rgba[4 * size_t(i)], 4, &pixels[4 * ((size_t(y0) + size_t(r) * dy) * h.width + x0 + size_t(i) * dx)]);
      }
      std::swap(prev, cur);
    }
  }
  return true;
}

struct Outcome {
  bool ok;
  Bytes pixels;
};

Outcome streamed(const Header& h, const bn::vector<bn::ByteSpan>& spans, const DecodeTables& tables, size_t piece) {
  bn::vector<uint8_t> out;
  const bool ok = bn::png::decode_png_frame_in_pieces(h, spans, tables, out, piece);
  return {ok, ok ? Bytes(out.begin(), out.end()) : Bytes()};
}

bn::vector<bn::ByteSpan> spans_of(const Bytes& file, const ImageStream& s) {
  bn::vector<bn::ByteSpan> spans;
  for (const auto& [offset, size] : s.spans) spans.push_back({file.data() + offset, size});
  return spans;
}

Bytes joined(const Bytes& file, const ImageStream& s) {
  Bytes z;
  for (const auto& [offset, size] : s.spans) z.insert(z.end(), file.begin() + offset, file.begin() + offset + size);
  return z;
}

// The longest stored row (filter byte and data) of any pass: a piece of one row.
size_t longest_row(const Header& h) {
  static const uint32_t kSamples[7] = {1, 0, 3, 1, 2, 0, 4};
  return 1 + size_t(h.width) * kSamples[h.color_type] * h.bit_depth / 8;
}

// Piece sizes in rows: every one from 1 to the whole image, or for images of many rows every one
// up to 24 and then growing by a quarter each time, up to and past the whole image.
std::vector<size_t> piece_rows(const Header& h) {
  uint64_t needed = 0;
  bn::png::png_frame_data_size(h, needed);
  const size_t all = size_t(needed / longest_row(h)) + 1;
  std::vector<size_t> rows;
  for (size_t k = 1; k <= all; k = all <= 160 || k < 24 ? k + 1 : k + k / 4) rows.push_back(k);
  rows.push_back(all);
  return rows;
}

std::vector<std::string> corpus_files() {
  std::vector<std::string> files = bntest::list_files(bntest::data_dir() + "/png/encoders", ".png");
  if (auto corpora = bntest::corpora_dir()) {
    for (const char* folder : {"/pngsuite", "/apng", "/photos"}) {
      for (const std::string& f : bntest::list_files(*corpora + folder, ".png")) files.push_back(f);
    }
  }
  return files;
}

class Streaming : public bntest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    bn::png::Inflater::fixed_literal_table();
    bn::png::Inflater::fixed_distance_table();
  }
  // Every decode gives back all it took: live bytes are back where they were (live_).
  void expect_all_released(const std::string& what) { EXPECT_EQ(host().stats().live_bytes, live_) << what; }
  uint64_t live_ = 0;
};

TEST_F(Streaming, EveryPieceSizeMatchesWholeDecodingOverTheCorpora) {
  size_t stream_count = 0, decodes = 0;
  for (const std::string& path : corpus_files()) {
    const auto file = bntest::read_file(path);
    ASSERT_TRUE(file) << path;
    const std::vector<ImageStream> streams = streams_of(path.substr(path.find_last_of('/') + 1), *file);
    live_ = host().stats().live_bytes;  // the streams' tables are the test's own
    for (const ImageStream& s : streams) {
      {
        Bytes expected;
        const bool expected_ok = whole_decode(s.header, joined(*file, s), s.tables, expected);
        const bn::vector<bn::ByteSpan> spans = spans_of(*file, s);
        for (size_t rows : piece_rows(s.header)) {
          const Outcome got = streamed(s.header, spans, s.tables, rows * longest_row(s.header));
          ASSERT_EQ(got.ok, expected_ok) << s.name << ", pieces of " << rows << " rows";
          if (expected_ok) ASSERT_TRUE(got.pixels == expected) << s.name << ", pieces of " << rows << " rows";
          decodes++;
        }
      }
      expect_all_released(s.name);
      stream_count++;
    }
  }
  EXPECT_GT(stream_count, 40u);
  std::printf("%zu image streams, %zu decodes\n", stream_count, decodes);
}

// A few streams of different kinds: RGBA (unfiltered straight into the output), RGB, palette,
// 16-bit grey with a key, and Adam7; and from the shared photos, when they are here, two
// streams of a few KiB in dynamic blocks (one of them Adam7), in which a piece of one row pauses
// the window many times.
std::vector<std::string> damaged_files() {
  const std::string d = bntest::data_dir() + "/png/encoders/";
  std::vector<std::string> files = {d + "pil_rgba8.png", d + "pnm_rgb8.png", d + "im_palette_trns.png",
                                    d + "pnm_gray16_trns.png", d + "im_rgb8_interlaced.png"};
  if (auto corpora = bntest::corpora_dir()) {
    files.push_back(*corpora + "/photos/hippopotamus.regular.png");
    files.push_back(*corpora + "/photos/hippopotamus.interlaced.png");
  }
  return files;
}

TEST_F(Streaming, CutSplitAndDamagedStreamsAnswerAsWholeDecoding) {
  for (const std::string& path : damaged_files()) {
    const auto file = bntest::read_file(path);
    ASSERT_TRUE(file) << path;
    const std::vector<ImageStream> streams = streams_of(path, *file);
    ASSERT_FALSE(streams.empty()) << path;
    live_ = host().stats().live_bytes;
    const ImageStream& s = streams[0];
    const Bytes z = joined(*file, s);
    const size_t one_row = longest_row(s.header);
    bn::vector<bn::ByteSpan> spans;
    for (size_t at = 0; at <= z.size(); at++) {
      SCOPED_TRACE(path + " at byte " + std::to_string(at));
      // Cut: the stream ends at byte at. Pieces of one row: the window pauses at every row.
      Bytes cut(z.begin(), z.begin() + at);
      Bytes expected;
      bool expected_ok = whole_decode(s.header, cut, s.tables, expected);
      spans.clear();
      spans.push_back({cut.data(), cut.size()});
      ASSERT_EQ(streamed(s.header, spans, s.tables, one_row).ok, expected_ok);
      if (at == z.size()) break;
      // Split: the whole stream in two spans that meet at byte at (and an empty one between).
      spans.clear();
      spans.push_back({z.data(), at});
      spans.push_back({z.data() + at, 0});
      spans.push_back({z.data() + at, z.size() - at});
      ASSERT_TRUE(whole_decode(s.header, z, s.tables, expected));
      for (size_t piece : {one_row, size_t(bn::png::kPngPieceBytes)}) {
        const Outcome got = streamed(s.header, spans, s.tables, piece);
        ASSERT_TRUE(got.ok);
        ASSERT_TRUE(got.pixels == expected);
      }
      // Damaged: one byte changed.
      Bytes bad = z;
      bad[at] ^= 0x5A;
      expected_ok = whole_decode(s.header, bad, s.tables, expected);
      spans.clear();
      spans.push_back({bad.data(), bad.size()});
      const Outcome got = streamed(s.header, spans, s.tables, one_row);
      ASSERT_EQ(got.ok, expected_ok);
      if (expected_ok) ASSERT_TRUE(got.pixels == expected);
    }
    spans.reset();
    expect_all_released(path);
  }
}

}  // namespace
