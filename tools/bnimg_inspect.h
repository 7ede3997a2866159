// `bnimg info -v`: the structure of a recognised file, one indented line a fact, as far as the
// file parses. Each format has its own file; every read of file data goes through
// bn::available and a load (codec/bytes.h), and no field is trusted before it is checked.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace bnimg {

// Appends one line at the given depth (two spaces a level), printf-style.
void add_line(std::string& out, int depth, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The name of a numbered value from a table of names, or "unknown".
const char* name_of(uint32_t value, const char* const* names, size_t count);

std::string describe_png(const uint8_t* data, size_t size);
std::string describe_bmp(const uint8_t* data, size_t size);
std::string describe_tga(const uint8_t* data, size_t size);
std::string describe_xcf(const uint8_t* data, size_t size);

}  // namespace bnimg
