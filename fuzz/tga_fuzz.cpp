// libFuzzer target: the TGA reader on arbitrary bytes (checks in reader_check.h).
#include "codec/readers.h"
#include "fuzz/reader_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bnfuzz::check_reader("tga_fuzz", bn::png::load_tga_memory, data, size);
  return 0;
}
