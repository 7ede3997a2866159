// The set-jump unwinder (clang -fsjlj-exceptions): every function with landing pads registers
// its record on entry (newest first in one list) and takes it off on return; a throw asks each
// record's personality in turn, first to find a handler, then to run cleanups up to it, and
// resumes a landing pad through the record's jump buffer with the list cut back to that record.
#include "crt/cxx/unwind_context.h"

namespace {

BnSjljContext* gNewest = nullptr;

const int kJumpFramePointer = 0;
const int kJumpAddress = 1;
const int kJumpStackPointer = 2;

BnUnwindReason ask(BnSjljContext* record, BnUnwindAction actions, BnUnwindException* e, BnUnwindContext* c) {
  if (record->personality == nullptr) return BN_URC_CONTINUE_UNWIND;
  c->set_jump = true;
  c->sjlj = record;
  return record->personality(1, actions, e->exception_class, e, c);
}

[[noreturn]] void resume(BnSjljContext* record) {
  gNewest = record;
  bn_unwind_sjlj_jump(record->jump_buffer[kJumpFramePointer], record->jump_buffer[kJumpStackPointer],
                      record->jump_buffer[kJumpAddress]);
}

BnUnwindReason cleanup_phase(BnUnwindException* e) {
  BnUnwindContext c = BnUnwindContext();
  BnSjljContext* handler = reinterpret_cast<BnSjljContext*>(e->private_2);
  for (BnSjljContext* record = gNewest; record != nullptr; record = record->prev) {
    BnUnwindAction actions = BN_UA_CLEANUP_PHASE | (record == handler ? BN_UA_HANDLER_FRAME : 0);
    BnUnwindReason r = ask(record, actions, e, &c);
    if (r == BN_URC_INSTALL_CONTEXT) resume(record);
    if (r != BN_URC_CONTINUE_UNWIND || record == handler) return BN_URC_FATAL_PHASE2_ERROR;
  }
  return BN_URC_FATAL_PHASE2_ERROR;
}

BnUnwindReason forced_phase(BnUnwindException* e) {
  BnUnwindContext c = BnUnwindContext();
  c.set_jump = true;
  BnUnwindStop stop = reinterpret_cast<BnUnwindStop>(e->private_1);
  void* argument = reinterpret_cast<void*>(e->private_2);
  for (BnSjljContext* record = gNewest;; record = record->prev) {
    c.sjlj = record;
    BnUnwindAction actions = BN_UA_FORCE_UNWIND | BN_UA_CLEANUP_PHASE | (record == nullptr ? BN_UA_END_OF_STACK : 0);
    if (stop(1, actions, e->exception_class, e, &c, argument) != BN_URC_NO_REASON) return BN_URC_FATAL_PHASE2_ERROR;
    if (record == nullptr) return BN_URC_END_OF_STACK;
    BnUnwindReason r = ask(record, actions, e, &c);
    if (r == BN_URC_INSTALL_CONTEXT) resume(record);
    if (r != BN_URC_CONTINUE_UNWIND) return BN_URC_FATAL_PHASE2_ERROR;
  }
}

}  // namespace

extern "C" {

void bn_unwind_sjlj_register(BnSjljContext* record) {
  record->prev = gNewest;
  gNewest = record;
}

void bn_unwind_sjlj_unregister(BnSjljContext* record) { gNewest = record->prev; }

int bn_unwind_sjlj_active(void) { return gNewest != nullptr; }

BnUnwindReason bn_unwind_sjlj_raise_exception(BnUnwindException* e) {
  BnUnwindContext c = BnUnwindContext();
  BnSjljContext* record = gNewest;
  for (; record != nullptr; record = record->prev) {
    BnUnwindReason r = ask(record, BN_UA_SEARCH_PHASE, e, &c);
    if (r == BN_URC_HANDLER_FOUND) break;
    if (r != BN_URC_CONTINUE_UNWIND) return BN_URC_FATAL_PHASE1_ERROR;
  }
  if (record == nullptr) return BN_URC_END_OF_STACK;
  e->private_1 = 0;
  e->private_2 = reinterpret_cast<uint64_t>(record);
  return cleanup_phase(e);
}

// From a landing pad that ran cleanups: its record is still the newest, its call site set to
// "none", so the walk goes on past it.
void bn_unwind_sjlj_resume(BnUnwindException* e) {
  if (e->private_1 != 0) forced_phase(e);
  else cleanup_phase(e);
  bn_terminate();
}

BnUnwindReason bn_unwind_sjlj_resume_or_rethrow(BnUnwindException* e) {
  if (e->private_1 == 0) return bn_unwind_sjlj_raise_exception(e);
  BnUnwindReason r = forced_phase(e);
  if (r != BN_URC_END_OF_STACK) bn_terminate();
  return r;
}

BnUnwindReason bn_unwind_sjlj_forced_unwind(BnUnwindException* e, BnUnwindStop stop, void* argument) {
  if (stop == nullptr) return BN_URC_FATAL_PHASE2_ERROR;
  e->private_1 = reinterpret_cast<uint64_t>(stop);
  e->private_2 = reinterpret_cast<uint64_t>(argument);
  return forced_phase(e);
}

}  // extern "C"
