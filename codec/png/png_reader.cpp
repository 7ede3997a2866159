#include "codec/readers.h"

namespace bn {
namespace png {

// Placeholder until the reader lands: refuses every file.
bool load_png_memory(const uint8_t*, size_t, Image&) { return false; }

}  // namespace png
}  // namespace bn
