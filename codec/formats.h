// The image formats the library reads and writes, one row each, in one place: the name hosts
// and tools know it by, the file name extensions that choose it, the code detect_format gives
// it, the test that recognises its bytes, its reader and its writer. load_memory and
// detect_format try the rows' tests in the table's order (PNG, BMP, XCF, TGA) and take the
// first that passes; a tool or a console looks formats up here instead of keeping names of its
// own.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "codec/image.h"

namespace bn {
namespace png {

// The names, as refusal records and format_refusal also give them.
inline constexpr char kPngName[] = "png";
inline constexpr char kBmpName[] = "bmp";
inline constexpr char kTgaName[] = "tga";
inline constexpr char kXcfName[] = "xcf";

struct FormatEntry {
  int code;                       // the ImageFormat code detect_format answers for it
  const char* name;               // lower case: "png", "bmp", "tga", "xcf"
  const char* const* extensions;  // lower case, without the dot, ended by a null
  // The format test: true when the bytes are to go to this reader. Tried in table order, so a
  // test may pass on bytes that an earlier row's test takes (a "BM" file with a TGA footer).
  bool (*recognises)(const uint8_t* data, size_t size);
  // The reader, called by load_memory with a cleared Image after the test passed.
  bool (*load)(const uint8_t* data, size_t size, Image& image);
  bool (*save)(const char* path, const uint8_t* rgba, int width, int height);
};

constexpr size_t kFormatCount = 4;
extern const FormatEntry kFormats[kFormatCount];

// The row whose test the bytes pass first; null for null or empty bytes and for bytes no row
// recognises.
const FormatEntry* format_of_bytes(const uint8_t* data, size_t size);
// The row for a detect_format code; null for None and any other value.
const FormatEntry* format_of_code(int code);
// The row of a name, compared without regard to ASCII case ("PNG" is png); null for none.
const FormatEntry* format_named(const char* name);
// The row whose extension ends the path's last component (after its last dot, any case);
// null for a name without a dot there or with an extension no row lists.
const FormatEntry* format_of_path(const char* path);

}  // namespace png
}  // namespace bn
