// BMP structure for `info -v`: the header kind (named by its size), size and row order, bit
// count, compression, the channel masks and the palette.
#include <cstdio>
#include <string>

#include "codec/bmp/bmp_layout.h"
#include "codec/bytes.h"
#include "tools/bnimg_inspect.h"

namespace bnimg {
namespace {

using namespace bn::png::bmp;

// Indexed by the compression number; the count of 7 passed to name_of in describe_bmp must follow
// any change here.
const char* const kCompression[] = {"none", "RLE8", "RLE4", "bit fields", "JPEG", "PNG", "alpha bit fields"};

// Only a label for the output. Which fields are read depends on the size itself, so an unknown
// size of 40 or more is still parsed as an information header.
const char* header_kind(uint32_t size) {
  switch (size) {
    case 12: return "core (OS/2 1.x)";
    case 16: return "OS/2 2.x, short";
    case 40: return "info";
    case 52: return "info + RGB masks (V2)";
    case 56: return "info + RGBA masks (V3)";
    case 64: return "OS/2 2.x";
    case 108: return "V4";
    case 124: return "V5";
    default: return "unknown";
  }
}

// Width and height are 64 bits wide so that a height of -2147483648 can be negated for printing.
// Fields a core header lacks, compression and colours_used, keep their zeros.
struct Fields {
  uint32_t header_size = 0;
  int64_t width = 0;
  int64_t height = 0;
  uint32_t planes = 0;
  uint32_t bits = 0;
  uint32_t compression = 0;
  uint32_t colours_used = 0;
};

// The fields of a core or an information header; false when the file ends inside it.
bool read_fields(const uint8_t* data, size_t size, Fields& f) {
  // The caller sets header_size first; it chooses between the two layouts. The core header has
  // 16-bit sizes, read as unsigned, so its height is never negative.
  if (f.header_size == kCoreHeaderSize) {
    if (!bn::available(size, 0, kFileHeaderSize + kCoreHeaderSize)) return false;
    f.width = bn::load_le16(data + kWidthAt);
    f.height = bn::load_le16(data + kCoreHeightAt);
    f.planes = bn::load_le16(data + kCorePlanesAt);
    f.bits = bn::load_le16(data + kCoreBitsAt);
    return true;
  }
  // Checks only the 40 bytes that all the larger headers begin with. A V5 header cut off after
  // them is still read, and describe_bmp notes that it runs past the end.
  if (!bn::available(size, 0, kFileHeaderSize + kInfoHeaderSize)) return false;
  f.width = static_cast<int32_t>(bn::load_le32(data + kWidthAt));
  // The cast restores the sign, which carries the row order.
  f.height = static_cast<int32_t>(bn::load_le32(data + kInfoHeightAt));
  f.planes = bn::load_le16(data + kInfoPlanesAt);
  f.bits = bn::load_le16(data + kInfoBitsAt);
  f.compression = bn::load_le32(data + kInfoCompressionAt);
  f.colours_used = bn::load_le32(data + kInfoColoursUsedAt);
  return true;
}

// Masks of compressions 3 and 6 sit at byte 54: right after a 40-byte header, inside the
// larger ones; alpha is there from a 56-byte header on, or after a short header with 6.
void print_masks(const uint8_t* data, size_t size, const Fields& f, std::string& out) {
  // Without stored masks only 16 and 32 bits have defaults to show; other bit counts print no mask
  // line.
  if (f.compression != kCompressionBitFields && f.compression != kCompressionAlphaBitFields) {
    if (f.bits == 16) add_line(out, 1, "masks (default): red 0x7c00, green 0x03e0, blue 0x001f");
    if (f.bits == 32) {
      add_line(out, 1, "masks (default): red 0x00ff0000, green 0x0000ff00, blue 0x000000ff, alpha 0xff000000");
    }
    return;
  }
  // A 40-byte header with compression 6 has four masks, ending at 54 + 16 = 70. A 52-byte header
  // has room for three, so even with 6 they end at 66.
  const bool alpha = f.header_size >= 56 || (f.header_size < 52 && f.compression == kCompressionAlphaBitFields);
  const uint64_t end = kMasksAt + (alpha ? 16 : 12);
  if (!bn::available(size, 0, end)) {
    add_line(out, 1, "masks: past the end of the file");
    return;
  }
  const uint32_t r = bn::load_le32(data + kMasksAt), g = bn::load_le32(data + kMasksAt + 4),
                 b = bn::load_le32(data + kMasksAt + 8);
  std::string a;
  if (alpha) {
    char text[32];
    std::snprintf(text, sizeof(text), ", alpha 0x%08x", bn::load_le32(data + kMasksAt + 12));
    a = text;
  }
  add_line(out, 1, "masks (stored): red 0x%08x, green 0x%08x, blue 0x%08x%s%s", r, g, b, a.c_str(),
           r == 0 && g == 0 && b == 0 ? " (all zero: the defaults apply)" : "");
}

// Needs only the size of the file, as it reports where the palette lies and whether it fits, not
// its colours.
void print_palette(size_t size, const Fields& f, std::string& out) {
  if (f.bits > 8) {
    if (f.colours_used != 0) add_line(out, 1, "palette: none used (the header lists %u colours)", f.colours_used);
    else add_line(out, 1, "palette: none");
    return;
  }
  const bool core = f.header_size == kCoreHeaderSize;
  // The palette follows the header, and after a 40-byte header also the masks: 14 + 40 = 54
  // without masks, 66 with three, 70 with four. Larger headers hold the masks inside, so nothing
  // is added for them.
  uint64_t start = kFileHeaderSize + f.header_size;
  if (f.header_size == kInfoHeaderSize && f.compression == kCompressionBitFields) start += 12;
  if (f.header_size == kInfoHeaderSize && f.compression == kCompressionAlphaBitFields) start += 16;
  // Core palettes store three bytes a colour, the others four.
  const uint64_t entry = core ? 3 : 4;
  // A count of 0 stands for the full palette: at 8 bits, 256 entries, or 1024 bytes at four bytes
  // each. A stored count is shown as it is, even above that.
  const uint64_t count = f.colours_used != 0 ? f.colours_used : static_cast<uint64_t>(1) << f.bits;
  const bool inside = bn::available(size, start, count * entry);  // count < 2^32: no overflow
  add_line(out, 1, "palette: %llu entries of %llu bytes at %llu%s", static_cast<unsigned long long>(count),
           static_cast<unsigned long long>(entry), static_cast<unsigned long long>(start),
           inside ? "" : " (past the end of the file)");
}

}  // namespace

// Goes from the file header inwards and returns what it has as soon as a part needed for the next
// step is missing.
std::string describe_bmp(const uint8_t* data, size_t size) {
  std::string out;
  // The 4 extra bytes are the header's size field, so the loads up to the next check stay inside
  // the file.
  if (!bn::available(size, 0, kFileHeaderSize + 4)) {
    add_line(out, 1, "header: the file ends inside the file header");
    return out;
  }
  Fields f;
  f.header_size = bn::load_le32(data + kHeaderSizeAt);
  // The stored file size stands beside the real one so that a difference shows; nothing below
  // relies on it.
  add_line(out, 1, "file header: size field %u (file %zu bytes), pixel data at %u", bn::load_le32(data + 2), size,
           bn::load_le32(data + kPixelOffsetAt));
  const bool core = f.header_size == kCoreHeaderSize;
  // Sizes under 40 other than the core's 12 stop here, among them the 16-byte OS/2 header, which
  // is named but not read.
  if (!core && f.header_size < kInfoHeaderSize) {
    add_line(out, 1, "header: %s, %u bytes (not read: below the 40 bytes of an information header)",
             header_kind(f.header_size), f.header_size);
    return out;
  }
  if (!read_fields(data, size, f)) {
    add_line(out, 1, "header: %s, %u bytes (the file ends inside it)", header_kind(f.header_size), f.header_size);
    return out;
  }
  // A negative height stores the rows top to bottom; the core header is always bottom-up.
  const bool top_down = f.height < 0;
  add_line(out, 1, "header: %s, %u bytes%s; %lldx%lld, %s, planes %u", header_kind(f.header_size), f.header_size,
           bn::available(size, 0, kFileHeaderSize + f.header_size) ? "" : " (past the end of the file)",
           static_cast<long long>(f.width), static_cast<long long>(top_down ? -f.height : f.height),
           top_down ? "top-down" : "bottom-up", f.planes);
  add_line(out, 1, "bit count %u, compression %u (%s)", f.bits, f.compression, name_of(f.compression, kCompression, 7));
  print_masks(data, size, f, out);
  print_palette(size, f, out);
  return out;
}

}  // namespace bnimg
