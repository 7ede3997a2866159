// The format table drives what it describes: each row's name and extension find it, the file
// its writer makes is detected as its code and read back by its reader to the same pixels, and
// the rows' tests run in load_memory's order.
#include <string>
#include <vector>

#include "codec/formats.h"
#include "codec/image.h"
#include "tests/support/test_support.h"

namespace {

using bn::png::FormatEntry;
using Bytes = std::vector<uint8_t>;

class Formats : public bntest::HostTest {};

// What each row must say, written out independently of the table.
struct Row {
  int code;
  std::string name;
  std::string extension;
};
const std::vector<Row> kRows = {
    {bn::png::Png, "png", "png"}, {bn::png::Bmp, "bmp", "bmp"}, {bn::png::Xcf, "xcf", "xcf"}, {bn::png::Tga, "tga", "tga"}};

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return s;
}

TEST_F(Formats, EachRowIsFoundByItsNameExtensionAndCode) {
  ASSERT_EQ(bn::png::kFormatCount, kRows.size());
  for (size_t i = 0; i < kRows.size(); i++) {
    const Row& r = kRows[i];
    SCOPED_TRACE(r.name);
    const FormatEntry* row = &bn::png::kFormats[i];  // the order load_memory tries the tests in
    EXPECT_EQ(row->code, r.code);
    EXPECT_EQ(row->name, r.name);
    EXPECT_EQ(bn::png::format_of_code(r.code), row);
    EXPECT_EQ(bn::png::format_named(r.name.c_str()), row);
    EXPECT_EQ(bn::png::format_named(upper(r.name).c_str()), row);
    for (const std::string& path : {"a." + r.extension, "dir.x/b." + upper(r.extension), "." + r.extension}) {
      EXPECT_EQ(bn::png::format_of_path(path.c_str()), row) << path;
    }
  }
}

TEST_F(Formats, UnknownNamesCodesAndPathsFindNoRow) {
  for (const char* name : {"", "pn", "pngx", "jpeg", "pam", " png"}) EXPECT_EQ(bn::png::format_named(name), nullptr) << name;
  EXPECT_EQ(bn::png::format_named(nullptr), nullptr);
  for (int code : {static_cast<int>(bn::png::None), 5, -1}) EXPECT_EQ(bn::png::format_of_code(code), nullptr) << code;
  for (const char* path : {"png", "picture", "a.png/b", "x.jpg", "a.png.", "dir.png/file"}) {
    EXPECT_EQ(bn::png::format_of_path(path), nullptr) << path;
  }
  EXPECT_EQ(bn::png::format_of_path(nullptr), nullptr);
  const uint8_t one = 'B';
  EXPECT_EQ(bn::png::format_of_bytes(&one, 1), nullptr);
  EXPECT_EQ(bn::png::format_of_bytes(nullptr, 10), nullptr);
}

// Every row's writer and reader, through the row: the file is recognised as the row's format
// by detect_format and by the table, and load_memory gives back the pixels.
TEST_F(Formats, EachRowRoundTripsThroughItsSaverAndLoader) {
  const int w = 3, h = 2;
  const Bytes rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 1,  // alpha varies: BMP keeps it
                      10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 255};
  for (const FormatEntry& row : bn::png::kFormats) {
    SCOPED_TRACE(row.name);
    const std::string name = std::string("picture.") + row.extensions[0];
    ASSERT_TRUE(row.save(name.c_str(), rgba.data(), w, h));
    auto file = host().file(name);
    ASSERT_TRUE(file);
    EXPECT_EQ(bn::png::detect_format(file->data(), file->size()), row.code);
    EXPECT_EQ(bn::png::format_of_bytes(file->data(), file->size()), &row);
    EXPECT_TRUE(row.recognises(file->data(), file->size()));
    bn::png::Image image;
    ASSERT_TRUE(row.load(file->data(), file->size(), image));
    ASSERT_TRUE(bn::png::load_memory(file->data(), file->size(), image));
    EXPECT_EQ(image.width, static_cast<uint32_t>(w));
    EXPECT_EQ(image.height, static_cast<uint32_t>(h));
    EXPECT_TRUE(Bytes(image.pixels.begin(), image.pixels.end()) == rgba);
  }
}

// The first test that passes decides: a BMP that ends with a TGA 2.0 footer is a BMP, though
// the TGA test passes on it too.
TEST_F(Formats, TheFirstRowWhoseTestPassesDecides) {
  Bytes b(64, 0);
  b[0] = 'B';
  b[1] = 'M';
  const std::string footer = "TRUEVISION-XFILE.";
  std::copy(footer.begin(), footer.end(), b.end() - 18);
  const FormatEntry* tga = bn::png::format_named("tga");
  ASSERT_NE(tga, nullptr);
  EXPECT_TRUE(tga->recognises(b.data(), b.size()));
  EXPECT_EQ(bn::png::format_of_bytes(b.data(), b.size()), bn::png::format_named("bmp"));
  EXPECT_EQ(bn::png::detect_format(b.data(), b.size()), bn::png::Bmp);
}

}  // namespace
