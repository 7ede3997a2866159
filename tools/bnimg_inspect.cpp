/*
 * Shared ground of the structure printers: picks the one for a format name and gives them a line
 * writer and a table lookup. Each printer builds its whole text in a string, which the caller
 * prints.
 */
#include "tools/bnimg_inspect.h"

#include <cstdarg>
#include <cstdio>

#include "tools/bnimg.h"

namespace bnimg {

void add_line(std::string& out, int depth, const char* format, ...) {
  out.append(static_cast<size_t>(depth) * 2, ' ');
  va_list args;
  va_start(args, format);
  // Measuring the text uses up args, so the second pass, which writes it, needs its own copy.
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n > 0) {
    // One byte more for the NUL that vsnprintf writes; the resize below drops it again.
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, again);
    text.resize(static_cast<size_t>(n));
    out += text;
  }
  va_end(again);
  out += '\n';
}

const char* name_of(uint32_t value, const char* const* names, size_t count) {
  return value < count && names[value] != nullptr ? names[value] : "unknown";
}

std::string describe_structure(const std::string& format, const std::vector<uint8_t>& bytes) {
  const uint8_t* data = bytes.data();
  const size_t size = bytes.size();
  if (format == "png") return describe_png(data, size);
  if (format == "bmp") return describe_bmp(data, size);
  if (format == "tga") return describe_tga(data, size);
  if (format == "xcf") return describe_xcf(data, size);
  return "";
}

}  // namespace bnimg
