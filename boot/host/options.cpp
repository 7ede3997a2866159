#include "boot/host/options.h"

#include <string.h>

namespace boot {

bool parse_size(const char* text, uint64_t* out) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  uint64_t v = 0;
  for (; *text >= '0' && *text <= '9'; text++) {
    const uint64_t d = static_cast<uint64_t>(*text - '0');
    // Tested before the multiplication, since v * 10 + d could already have wrapped.
    if (v > (~0ull - d) / 10) return false;
    v = v * 10 + d;
  }
  int shift = 0;
  if (*text == 'K' || *text == 'k') shift = 10;
  else if (*text == 'M' || *text == 'm') shift = 20;
  else if (*text == 'G' || *text == 'g') shift = 30;
  if (shift != 0) text++;
  // Anything after the suffix is refused: "64KB" fails while "64K" gives 64 << 10 = 65536. The
  // second test refuses values whose high bits the shift would lose.
  if (*text != '\0' || v > (~0ull >> shift)) return false;
  *out = v << shift;
  return true;
}

bool Options::parse(const char* line) {
  count_ = 0;
  while (*line == ' ') line++;
  while (*line != '\0' && *line != ' ') line++;  // the kernel's name
  while (*line != '\0') {
    while (*line == ' ') line++;
    if (*line == '\0') break;
    const char* word = line;
    while (*line != '\0' && *line != ' ') line++;
    const char* equals = static_cast<const char*>(memchr(word, '=', static_cast<size_t>(line - word)));
    // An empty value is accepted; an empty key or a 17th word is not.
    if (equals == nullptr || equals == word || count_ == kMaxWords) return false;
    const size_t key_length = static_cast<size_t>(equals - word);
    const size_t value_length = static_cast<size_t>(line - equals - 1);
    if (key_length >= kMaxText || value_length >= kMaxText) return false;
    memcpy(keys_[count_], word, key_length);
    keys_[count_][key_length] = '\0';
    memcpy(values_[count_], equals + 1, value_length);
    values_[count_][value_length] = '\0';
    count_++;
  }
  return true;
}

const char* Options::get(const char* key) const {
  // Searching from the end lets the last of repeated keys win: heap=1M heap=2M gives 2M.
  for (int i = count_ - 1; i >= 0; i--) {
    if (strcmp(keys_[i], key) == 0) return values_[i];
  }
  return nullptr;
}

uint64_t Options::size(const char* key, uint64_t fallback, bool* ok) const {
  const char* v = get(key);
  if (v == nullptr) return fallback;
  uint64_t n;
  // *ok is left alone on success, so the caller has to set it to true first.
  if (!parse_size(v, &n)) {
    *ok = false;
    return fallback;
  }
  return n;
}

}  // namespace boot
