// A line of text built up piece by piece, for the machine check's reports (the kernel has no
// formatted output of its own).
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace boot {

class Line {
 public:
  Line& text(const char* s);
  Line& decimal(uint64_t v);
  Line& hex16(uint64_t v);  // 16 hexadecimal digits
  // Writes the line and a line feed through the library's console (bn_lua_write).
  void print();
  const char* c_str() const { return buffer_; }

 private:
  void put(char c);
  char buffer_[512] = {};
  size_t length_ = 0;
};

}  // namespace boot
