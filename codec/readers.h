// The format readers behind load_memory, and the format tests they share. Each reader is called
// only after its format test passed, with a cleared Image; it sets width and height and moves its
// finished pixels in on success, and leaves the Image empty on failure.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "codec/image.h"

namespace bn {
namespace png {

// The format tests of the table's rows (codec/formats.h), in the order load_memory tries them.
bool is_png_signature(const uint8_t* data, size_t size);
bool is_bmp_magic(const uint8_t* data, size_t size);
bool is_xcf_magic(const uint8_t* data, size_t size);
bool looks_like_tga(const uint8_t* data, size_t size);
// The buffer ends in a TGA 2.0 footer: "TRUEVISION-XFILE." and a zero byte (kTgaFooterSize
// bytes from the end, as codec/image.h lays it out).
bool has_tga_footer(const uint8_t* data, size_t size);

// Empties an Image: sizes 0 and the pixel storage released.
void clear_image(Image& image);

bool load_png_memory(const uint8_t* data, size_t size, Image& image);
bool load_bmp_memory(const uint8_t* data, size_t size, Image& image);
bool load_tga_memory(const uint8_t* data, size_t size, Image& image);
bool load_xcf_memory(const uint8_t* data, size_t size, Image& image);

}  // namespace png
}  // namespace bn
