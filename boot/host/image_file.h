// Image files of the store as the sessions use them: a file read once, through the file layer,
// into one buffer, its format told by the library's table from those bytes, and decoded from
// them; a picture written by the table's saver for a format.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "codec/formats.h"
#include "codec/image.h"
#include "codec/refusal.h"

namespace boot {

struct ImageRead {
  const bn::png::FormatEntry* format = nullptr;  // what the bytes are; null: not read, or no image
  bool ok = false;                               // decoded into the image
  int error = 0;      // the file layer's bn_errno when the file could not be read
  uint64_t size = 0;  // the file's bytes, also when no buffer could hold them (error BN_ENOMEM)
  bn::png::Refusal refusal;  // the reader's record when it refused; no reason otherwise
};

// Reads the store file name and decodes it into image (an empty Image).
ImageRead read_image(const char* name, bn::png::Image& image);

bool save_image(const bn::png::FormatEntry& format, const char* name, const bn::png::Image& image);

// The formats' names in the order of their codes, as "png, bmp, tga or xcf", into out (at most
// size bytes, NUL-terminated); upper: in capitals.
void format_list(char* out, size_t size, bool upper);

}  // namespace boot
