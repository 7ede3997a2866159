// libFuzzer target: the BMP reader on arbitrary bytes (checks in reader_check.h).
#include "codec/readers.h"
#include "fuzz/reader_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bnfuzz::check_reader("bmp_fuzz", bn::png::load_bmp_memory, data, size);
  return 0;
}
