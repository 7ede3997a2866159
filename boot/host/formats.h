// The image formats by the names the sessions (and bnimg) use for them: "png", "bmp", "tga",
// "xcf"; codes as bn::png::detect_format gives them.
#pragma once

#include "codec/image.h"

namespace boot {

// "none" for 0 and anything unknown.
const char* format_name(int format);
// The code of a name (case-insensitive), 0 when it is none of the four.
int format_by_name(const char* name);
// The code of the file name's extension, 0 when it has none of the four.
int format_by_extension(const char* path);
// The format of a store file's bytes; 0 when it cannot be read or is no known image.
int detect_file_format(const char* name);
// Writes the image in format (1 to 4) through the library's saver for it.
bool save_image(int format, const char* name, const bn::png::Image& image);

}  // namespace boot
