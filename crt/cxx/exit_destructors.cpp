// Exit-time destructors (__cxa_atexit): static objects and function-local statics register
// their destructor when construction ends; __cxa_finalize runs them newest first. The first
// block of entries is static, later ones come from the heap, so the number is limited only by
// memory, and a registration the heap cannot hold answers -1 rather than being dropped.
#include "crt/cxx/cxxabi.h"

#include "crt/alloc.h"

namespace {

const int kEntriesPerBlock = 32;

struct ExitEntry {
  void (*function)(void*);
  void* argument;
  void* dso;
};

struct ExitBlock {
  ExitBlock* older;
  int used;
  ExitEntry entries[kEntriesPerBlock];
};

ExitBlock gFirstBlock;
ExitBlock* gNewest = &gFirstBlock;

// Entries already run at the newest end are dropped, and a heap block left empty goes back:
// finalizing everything then costs one step an entry.
void trim() {
  for (;;) {
    while (gNewest->used > 0 && gNewest->entries[gNewest->used - 1].function == nullptr) gNewest->used--;
    if (gNewest->used > 0 || gNewest == &gFirstBlock) return;
    ExitBlock* empty = gNewest;
    gNewest = empty->older;
    bn_free(empty);
  }
}

// Runs the newest live entry for dso and answers true, or answers false when none is left.
// Each entry is taken off before its call, so a destructor that registers another (or
// finalizes) never sees it twice, and one it registers runs next.
bool run_newest(void* dso) {
  trim();
  for (ExitBlock* b = gNewest; b != nullptr; b = b->older) {
    for (int i = b->used - 1; i >= 0; i--) {
      ExitEntry& e = b->entries[i];
      if (e.function == nullptr || (dso != nullptr && e.dso != dso)) continue;
      void (*f)(void*) = e.function;
      e.function = nullptr;
      f(e.argument);
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int bn_cxa_atexit(void (*function)(void*), void* argument, void* dso) {
  if (function == nullptr) return -1;
  if (gNewest->used == kEntriesPerBlock) {
    ExitBlock* b = static_cast<ExitBlock*>(bn_malloc(sizeof(ExitBlock)));
    if (b == nullptr) return -1;
    b->older = gNewest;
    b->used = 0;
    gNewest = b;
  }
  gNewest->entries[gNewest->used++] = ExitEntry{function, argument, dso};
  return 0;
}

extern "C" void bn_cxa_finalize(void* dso) {
  while (run_newest(dso)) {
  }
}
