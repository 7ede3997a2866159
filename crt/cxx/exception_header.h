// The record the run-time keeps in front of each thrown object (the ABI's __cxa_exception, with
// the reference count of its refcounted form first, and where the memory came from before it).
// The object follows at the next 16-byte boundary, as the unwinder's header is aligned.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "crt/cxx/cxxabi.h"
#include "crt/cxx/type_descriptors.h"

namespace bn {
namespace cxx {

// "GNUCC++\0": exceptions of C++ code compiled by GCC or clang, whose header is this one.
const uint64_t kCxxExceptionClass = 0x474e5543432b2b00;

struct ExceptionHeader {
  void* allocation;  // what the heap gave (the header may lie above it), or null: the pool
  size_t reference_count;
  const TypeDescriptor* type;
  void (*destructor)(void*);
  void (*unexpected_handler)(void);
  void (*terminate_handler)(void);
  ExceptionHeader* next;  // the next older caught exception
  int handler_count;      // handlers active; negative once rethrown
  int handler_switch_value;  // what the search phase found, for the cleanup phase
  const uint8_t* action_record;
  const uint8_t* language_specific_data;
  uint64_t landing_pad;
  void* adjusted;  // what the handler receives (__cxa_begin_catch's answer)
  BnUnwindException unwind;
};
static_assert(sizeof(ExceptionHeader) % 16 == 0, "the thrown object follows, 16-byte aligned");

inline ExceptionHeader* header_of_unwind(BnUnwindException* u) {
  return reinterpret_cast<ExceptionHeader*>(reinterpret_cast<char*>(u) - offsetof(ExceptionHeader, unwind));
}
inline ExceptionHeader* header_of_object(void* object) { return static_cast<ExceptionHeader*>(object) - 1; }
inline void* object_of(ExceptionHeader* h) { return h + 1; }
inline bool is_cxx(const BnUnwindException* u) { return u->exception_class == kCxxExceptionClass; }

// The emergency pool (exception_pool.cpp): room for a few small exceptions when the heap has
// none, so a throw at the edge of memory (std::bad_alloc) still works.
void* pool_allocate(size_t size);
bool pool_owns(const void* p);
void pool_free(void* p);

}  // namespace cxx
}  // namespace bn
