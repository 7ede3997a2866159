// What the format writers share: the last step of every save. Each writer builds its whole file
// in one block from bn_malloc before it opens anything, so a refusal leaves no file behind.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace bn {
namespace png {

// Opens path with "wb" and hands block (size bytes, from bn_malloc) to the file layer as the
// file's whole content, so the file is held once at its exact size; the block is taken over and
// released on every path. True when the content reached the host's store at close.
bool store_file_block(const char* path, uint8_t* block, size_t size);

}  // namespace png
}  // namespace bn
