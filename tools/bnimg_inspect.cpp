#include "tools/bnimg_inspect.h"

#include <cstdarg>
#include <cstdio>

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

Structure::Structure(const bn::png::FormatEntry& format) : format_(format), previous_(bn::png::g_walk_visitor) {
  bn::png::g_walk_visitor = this;
}

Structure::~Structure() { bn::png::g_walk_visitor = previous_; }

std::string Structure::text() const {
  switch (format_.code) {
    case bn::png::Png: return png_text();
    case bn::png::Bmp: return bmp_text();
    case bn::png::Tga: return tga_text();
    case bn::png::Xcf: return xcf_text();
    default: return "";
  }
}

}  // namespace bnimg
