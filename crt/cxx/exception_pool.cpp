// The emergency pool: fixed slots in .bss, one bit each. It lies in the program's image, below
// 4 GiB on every host (the archive is linked low), as the set-jump model's 32-bit exception
// slot needs.
#include "crt/cxx/exception_header.h"

namespace bn {
namespace cxx {

namespace {
const int kPoolSlots = 16;
const size_t kPoolSlotBytes = 512;  // a header and an object of up to 384 bytes

alignas(16) unsigned char gPool[kPoolSlots][kPoolSlotBytes];
uint32_t gPoolUsed = 0;
static_assert(kPoolSlots <= 32, "one bit a slot");
}  // namespace

void* pool_allocate(size_t size) {
  if (size > kPoolSlotBytes) return nullptr;
  for (int i = 0; i < kPoolSlots; i++) {
    if ((gPoolUsed & (UINT32_C(1) << i)) == 0) {
      gPoolUsed |= UINT32_C(1) << i;
      return gPool[i];
    }
  }
  return nullptr;
}

bool pool_owns(const void* p) {
  const unsigned char* c = static_cast<const unsigned char*>(p);
  return c >= gPool[0] && c < gPool[0] + sizeof gPool;
}

void pool_free(void* p) {
  size_t slot = static_cast<size_t>(static_cast<unsigned char*>(p) - gPool[0]) / kPoolSlotBytes;
  gPoolUsed &= ~(UINT32_C(1) << slot);
}

}  // namespace cxx
}  // namespace bn
