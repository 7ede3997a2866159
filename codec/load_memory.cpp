#include "codec/readers.h"

namespace bn {
namespace png {

// The choice of reader is final: when the chosen reader fails, no other format is tried.
bool load_memory(const uint8_t* data, size_t size, Image& image) {
  clear_image(image);
  if (data == nullptr || size == 0) return false;
  switch (detect_format(data, size)) {
    case Png: return load_png_memory(data, size, image);
    case Bmp: return load_bmp_memory(data, size, image);
    case Xcf: return load_xcf_memory(data, size, image);
    case Tga: return load_tga_memory(data, size, image);
    default: return false;
  }
}

}  // namespace png
}  // namespace bn
