#include "codec/formats.h"
#include "codec/readers.h"
#include "codec/refusal.h"

namespace bn {
namespace png {

// The choice of reader is final: when the chosen reader fails, no other format is tried.
bool load_memory(const uint8_t* data, size_t size, Image& image) {
  clear_image(image);
  BN_CLEAR_REFUSAL();
  const FormatEntry* format = format_of_bytes(data, size);
  if (format == nullptr) return false;
  BN_BEGIN_REFUSALS(format->name);
  const bool ok = format->load(data, size, image);
  if (ok) BN_CLEAR_REFUSAL();
  return ok;
}

}  // namespace png
}  // namespace bn
