#include "bench/support/bench_pictures.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "tests/support/test_support.h"

#ifdef BN_HAVE_LIBPNG
#include <png.h>
#endif

namespace bnbench {

namespace {

// PNG integers are big-endian: bytes 00 00 0A 00 give 2560. Widening before the shift keeps a top
// byte of 0x80 or more out of a signed int's sign bit. The caller must have checked that four
// bytes are there.
uint32_t be32(const uint8_t* p) { return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]; }

#ifdef BN_HAVE_LIBPNG
// Decodes with libpng's simplified API into format (PNG_FORMAT_RGB or _RGBA).
bool decode_with_libpng(const Bytes& file, uint32_t format, Bytes& pixels, uint32_t& w, uint32_t& h) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return false;
  image.format = format;
  // The size depends on the format, so the format has to be set first.
  pixels.resize(PNG_IMAGE_SIZE(image));
  w = image.width;
  h = image.height;
  // A row stride of 0 means rows packed without padding, the layout encode_with_libpng indexes by.
  return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

void write_to_vector(png_structp png, png_bytep data, png_size_t n) {
  Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

struct Encoding {
  int level;
  int filters;  // PNG_ALL_FILTERS: libpng's own choice per row
  bool interlace;
};

// libpng's full writer, so that the filters, the level and interlacing can be chosen; channels
// 1 (grey), 3 (RGB) or 4 (RGBA).
bool encode_with_libpng(const Bytes& pixels, uint32_t w, uint32_t h, int channels, const Encoding& how, Bytes& file) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  file.clear();
  png_set_write_fn(png, &file, write_to_vector, nullptr);
  const int type = channels == 1 ? PNG_COLOR_TYPE_GRAY : channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
  png_set_IHDR(png, info, w, h, 8, type,
               how.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, how.level);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, how.filters);
  png_write_info(png, info);
  const size_t stride = size_t(w) * channels;
  std::vector<png_bytep> rows(h);
  for (uint32_t y = 0; y < h; y++) rows[y] = const_cast<png_bytep>(&pixels[y * stride]);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}
#endif

// Appends to out only on success, so made_pictures can try, build the file and try again without a
// duplicate entry.
bool load(const std::string& name, bool large, std::vector<Picture>& out) {
  auto bytes = bntest::read_file(pictures_dir() + "/" + name);
  if (!bytes) return false;
  Picture p;
  p.name = name;
  p.file = std::move(*bytes);
  p.large = large;
  if (!png_size(p.file, p.width, p.height)) return false;
  out.push_back(std::move(p));
  return true;
}

}  // namespace

std::string pictures_dir() { return BN_BENCH_PICTURES; }

bool png_size(const Bytes& file, uint32_t& width, uint32_t& height) {
  // 8 signature bytes, 8 of chunk length and type, then width at 16 and height at 20. Only the
  // length is tested here.
  if (file.size() < 24) return false;
  width = be32(&file[16]);
  height = be32(&file[20]);
  return true;
}

// Joins the payloads of the IDAT chunks, since one zlib stream may be split between them at any
// byte. A chunk running past the end stops the walk, and what was gathered so far is returned.
Bytes idat_stream(const Bytes& png) {
  Bytes z;
  size_t pos = 8;
  // The size test comes first because the unsigned subtraction would wrap on a shorter file.
  while (png.size() >= 12 && pos <= png.size() - 12) {
    const uint32_t len = be32(&png[pos]);
    if (len > png.size() - pos - 12) break;
    if (std::memcmp(&png[pos + 4], "IDAT", 4) == 0) z.insert(z.end(), &png[pos + 8], &png[pos + 8 + len]);
    // 12 covers length, type and CRC: a 13-byte IHDR at 8 puts the next chunk at 33.
    pos += 12 + size_t(len);
  }
  return z;
}

std::vector<Picture> photo_pictures() {
  std::vector<Picture> out;
  auto corpora = bntest::corpora_dir();
  if (!corpora) return out;
  for (const std::string& path : bntest::list_files(*corpora + "/photos", ".png")) {
    auto bytes = bntest::read_file(path);
    if (!bytes) continue;
    Picture p;
    p.name = path.substr(path.find_last_of('/') + 1);
    p.file = std::move(*bytes);
    if (png_size(p.file, p.width, p.height)) out.push_back(std::move(p));
  }
  return out;
}

std::vector<Picture> made_pictures() {
  std::vector<Picture> out;
#ifdef BN_HAVE_LIBPNG
  // name, channels (1 grey, 3 RGB, 4 RGBA: from the base picture without or with alpha), encoding
  struct Variant {
    const char* name;
    int channels;
    Encoding how;
  };
  const Variant variants[] = {
      {"photo-rgb-l6.png", 3, {6, PNG_ALL_FILTERS, false}},
      {"photo-rgb-l9.png", 3, {9, PNG_ALL_FILTERS, false}},
      {"photo-rgba-l6.png", 4, {6, PNG_ALL_FILTERS, false}},
      {"photo-rgba-l9.png", 4, {9, PNG_ALL_FILTERS, false}},
      {"photo-paeth.png", 3, {6, PNG_FILTER_PAETH, false}},
      {"photo-interlaced.png", 3, {6, PNG_ALL_FILTERS, true}},
      // Grey with Average on every row (photo-grey.png, Pillow's, is mostly Paeth).
      {"photo-grey-average.png", 1, {6, PNG_FILTER_AVG, false}},
  };
  for (const Variant& v : variants) {
    if (load(v.name, true, out)) continue;
    const bool alpha = v.channels == 4;
    auto base = bntest::read_file(pictures_dir() + (alpha ? "/photo-base-rgba.png" : "/photo-base.png"));
    Bytes pixels, file;
    uint32_t w = 0, h = 0;
    const uint32_t format = v.channels == 1 ? PNG_FORMAT_GRAY : alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    if (!base || !decode_with_libpng(*base, format, pixels, w, h) ||
        !encode_with_libpng(pixels, w, h, v.channels, v.how, file) ||
        !bntest::write_file(pictures_dir() + "/" + v.name, file) || !load(v.name, true, out)) {
      std::printf("(%s: could not be made from %s/photo-base*.png; run bench/run)\n", v.name, pictures_dir().c_str());
    }
  }
#else
  std::printf("(libpng not found: the RGB and RGBA photo pictures are not made)\n");
#endif
  for (const char* name : {"photo-palette.png", "photo-grey.png"}) {
    if (!load(name, true, out)) std::printf("(%s not in %s; run bench/run)\n", name, pictures_dir().c_str());
  }
  for (const char* name : {"ui-screenshot.png", "diagram.png"}) {
    if (!load(name, false, out)) std::printf("(%s not in %s; run bench/run)\n", name, pictures_dir().c_str());
  }
  return out;
}

}  // namespace bnbench
