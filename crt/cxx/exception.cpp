// The C++ exception layer (__cxa_*): exception objects and their headers, throw and rethrow,
// the stack of caught exceptions with its handler counts, and termination.
#include "crt/alloc.h"
#include "crt/cxx/exception_header.h"
#include "crt/cxx/unwind_context.h"

using bn::cxx::ExceptionHeader;
using bn::cxx::Registers;

namespace {

const size_t kAlignmentSlack = 15;  // the heap may give less than 16-byte alignment
const uint64_t kLowMemoryLimit = UINT64_C(1) << 32;

ExceptionHeader* gCaught = nullptr;  // newest first
int gUncaught = 0;
void (*gTerminateHandler)(void) = nullptr;
// A caught exception of another language has no header to chain: it is held apart, with the
// C++ exception that was newest when it was caught (it is on top while that one still is).
BnUnwindException* gForeign = nullptr;
ExceptionHeader* gForeignAbove = nullptr;

void destroy(ExceptionHeader* h) {
  void* object = bn::cxx::object_of(h);
  if (h->destructor != nullptr) h->destructor(object);
  bn_cxa_free_exception(object);
}

// Called when a run-time of another language deletes one of ours (_Unwind_DeleteException).
void delete_from_outside(BnUnwindReason, BnUnwindException* u) { destroy(bn::cxx::header_of_unwind(u)); }

ExceptionHeader* make_header(void* at, void* allocation) {
  ExceptionHeader* h = static_cast<ExceptionHeader*>(at);
  __builtin_memset(h, 0, sizeof *h);
  h->allocation = allocation;
  return h;
}

// The model the program's code was compiled for: a registered set-jump record says which.
BnUnwindReason raise(BnUnwindException* u, const Registers* registers) {
  if (bn_unwind_sjlj_active()) return bn_unwind_sjlj_raise_exception(u);
  return bn_unwind_raise_from(u, registers);
}

BnUnwindReason rethrow(BnUnwindException* u, const Registers* registers) {
  if (bn_unwind_sjlj_active()) return bn_unwind_sjlj_resume_or_rethrow(u);
  return bn_unwind_resume_or_rethrow_from(u, registers);
}

// No handler took it: the exception counts as caught while terminate runs.
[[noreturn]] void unhandled(BnUnwindException* u) {
  bn_cxa_begin_catch(u);
  bn_terminate();
}

}  // namespace

extern "C" {

// From the heap, else the pool. Where the set-jump model is in use, the header must lie below
// 4 GiB (the compiler's slot for it is 32 bits); the pool always does.
void* bn_cxa_allocate_exception(size_t size) {
  const size_t header = sizeof(ExceptionHeader);
  if (size > SIZE_MAX - header - kAlignmentSlack) bn_terminate();
  size_t total = header + size;
  void* raw = bn_malloc(total + kAlignmentSlack);
  if (raw != nullptr) {
    uint64_t at = (reinterpret_cast<uint64_t>(raw) + kAlignmentSlack) & ~uint64_t{kAlignmentSlack};
    if (!bn_unwind_sjlj_active() || at + total <= kLowMemoryLimit) {
      return bn::cxx::object_of(make_header(reinterpret_cast<void*>(at), raw));
    }
    bn_free(raw);
  }
  void* slot = bn::cxx::pool_allocate(total);
  if (slot == nullptr) bn_terminate();
  return bn::cxx::object_of(make_header(slot, nullptr));
}

void bn_cxa_free_exception(void* object) {
  ExceptionHeader* h = bn::cxx::header_of_object(object);
  if (h->allocation != nullptr) bn_free(h->allocation);
  else bn::cxx::pool_free(h);
}

void bn_cxa_throw_from(void* object, const void* type, void (*destructor)(void*), const Registers* registers) {
  ExceptionHeader* h = bn::cxx::header_of_object(object);
  h->reference_count = 1;
  h->type = static_cast<const bn::cxx::TypeDescriptor*>(type);
  h->destructor = destructor;
  h->terminate_handler = gTerminateHandler;
  h->unwind.exception_class = bn::cxx::kCxxExceptionClass;
  h->unwind.exception_cleanup = delete_from_outside;
  gUncaught++;
  raise(&h->unwind, registers);
  unhandled(&h->unwind);
}

// The newest caught exception again: marked rethrown (a negative count), so the end of the
// handler it leaves does not destroy it.
void bn_cxa_rethrow_from(const Registers* registers) {
  BnUnwindException* u;
  if (gForeign != nullptr && gForeignAbove == gCaught) {
    u = gForeign;
    gForeign = nullptr;
  } else {
    if (gCaught == nullptr) bn_terminate();
    gCaught->handler_count = -gCaught->handler_count;
    u = &gCaught->unwind;
  }
  gUncaught++;
  rethrow(u, registers);
  unhandled(u);
}

void* bn_cxa_begin_catch(void* unwind_exception) {
  BnUnwindException* u = static_cast<BnUnwindException*>(unwind_exception);
  if (!bn::cxx::is_cxx(u)) {
    if (gForeign != nullptr) bn_terminate();  // one at a time: it has nowhere to be chained
    gForeign = u;
    gForeignAbove = gCaught;
    return nullptr;
  }
  ExceptionHeader* h = bn::cxx::header_of_unwind(u);
  // A rethrown exception caught again before its old handler ended keeps that handler's count.
  h->handler_count = h->handler_count < 0 ? -h->handler_count + 1 : h->handler_count + 1;
  if (h != gCaught) {
    h->next = gCaught;
    gCaught = h;
  }
  if (gUncaught > 0) gUncaught--;
  return h->adjusted;
}

void bn_cxa_end_catch(void) {
  if (gForeign != nullptr && gForeignAbove == gCaught) {
    BnUnwindException* u = gForeign;
    gForeign = nullptr;
    bn_unwind_delete_exception(u);
    return;
  }
  ExceptionHeader* h = gCaught;
  if (h == nullptr) return;
  if (h->handler_count < 0) {
    if (++h->handler_count == 0) gCaught = h->next;  // rethrown: it lives on
  } else if (--h->handler_count == 0) {
    gCaught = h->next;
    destroy(h);
  }
}

void* bn_cxa_get_exception_ptr(void* unwind_exception) {
  BnUnwindException* u = static_cast<BnUnwindException*>(unwind_exception);
  return bn::cxx::is_cxx(u) ? bn::cxx::header_of_unwind(u)->adjusted : nullptr;
}

const void* bn_cxa_current_exception_type(void) { return gCaught != nullptr ? gCaught->type : nullptr; }

// C++17 has no unexpected handler: an exception outside a throw(...) list terminates.
void bn_cxa_call_unexpected(void* unwind_exception) { unhandled(static_cast<BnUnwindException*>(unwind_exception)); }

int bn_uncaught_exceptions(void) { return gUncaught; }

void bn_terminate(void) {
  void (*handler)(void) = gTerminateHandler;
  if (handler != nullptr) handler();
  bn_abort();
}

void (*bn_set_terminate(void (*handler)(void)))(void) {
  void (*old)(void) = gTerminateHandler;
  gTerminateHandler = handler;
  return old;
}

void (*bn_get_terminate(void))(void) { return gTerminateHandler; }

}  // extern "C"
