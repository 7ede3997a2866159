#include "codec/readers.h"
#include "codec/refusal.h"

namespace bn {
namespace png {

namespace {

bool read_detected(int format, const uint8_t* data, size_t size, Image& image) {
  switch (format) {
    case Png: return load_png_memory(data, size, image);
    case Bmp: return load_bmp_memory(data, size, image);
    case Xcf: return load_xcf_memory(data, size, image);
    case Tga: return load_tga_memory(data, size, image);
    default: return false;
  }
}

// The reader's name in a refusal record.
const char* format_name(int format) {
  switch (format) {
    case Png: return "png";
    case Bmp: return "bmp";
    case Xcf: return "xcf";
    case Tga: return "tga";
    default: return nullptr;
  }
}

}  // namespace

// The choice of reader is final: when the chosen reader fails, no other format is tried.
bool load_memory(const uint8_t* data, size_t size, Image& image) {
  clear_image(image);
  BN_CLEAR_REFUSAL();
  if (data == nullptr || size == 0) return false;
  const int format = detect_format(data, size);
  BN_BEGIN_REFUSALS(format_name(format));
  const bool ok = read_detected(format, data, size, image);
  if (ok) BN_CLEAR_REFUSAL();
  return ok;
}

}  // namespace png
}  // namespace bn
