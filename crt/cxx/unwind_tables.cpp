// The table-driven unwinder (the ABI's two-phase model): a search phase asks each frame's
// personality for a handler without changing anything; a cleanup phase walks again from the
// same place, letting each personality run its cleanups, up to the frame that found the
// handler, and jumps there. Frames are described by .eh_frame (frame_tables.h) and stepped by
// their CFA rules (frame_rules.h). A frame with no description ends the walk: the run-time's
// own frames and the library's have none, so an exception never crosses them.
#include "crt/cxx/unwind_context.h"

using bn::cxx::Registers;
using bn::cxx::kRegisterIp;
using bn::cxx::kRegisterRsp;

namespace {

bool start(BnUnwindContext* c, const Registers* registers) {
  *c = BnUnwindContext();
  c->registers = *registers;
  return bn::cxx::find_frame_tables(&c->tables);
}

// The description, rules and CFA of the frame whose registers c holds. The IP is a return
// address, past the call: the call itself is the byte before it.
bool describe(BnUnwindContext* c) {
  uint64_t ip = c->registers.r[kRegisterIp];
  uint64_t pc = c->ip_exact ? ip : ip - 1;
  return bn::cxx::find_frame_description(c->tables, pc, &c->frame) &&
         bn::cxx::run_frame_program(c->frame, pc, &c->rules) &&
         bn::cxx::frame_address(c->rules, c->registers, &c->cfa);
}

bool step(BnUnwindContext* c) {
  Registers caller;
  if (!bn::cxx::caller_registers(c->rules, c->frame.cie.return_register, c->registers, &caller)) return false;
  c->ip_exact = c->frame.cie.signal_frame;
  c->registers = caller;
  return true;
}

BnUnwindReason ask(BnUnwindContext* c, BnUnwindAction actions, BnUnwindException* e) {
  BnPersonality personality = reinterpret_cast<BnPersonality>(c->frame.cie.personality);
  if (personality == nullptr) return BN_URC_CONTINUE_UNWIND;
  return personality(1, actions, e->exception_class, e, c);
}

// Landing pads run with the stack as the function keeps it between calls: arguments pushed
// for the call that threw are gone.
[[noreturn]] void install(BnUnwindContext* c) {
  c->registers.r[kRegisterRsp] += c->rules.args_size;
  bn_unwind_install(&c->registers);
}

BnUnwindReason cleanup_phase(BnUnwindException* e, const Registers* registers) {
  BnUnwindContext c;
  if (!start(&c, registers)) return BN_URC_FATAL_PHASE2_ERROR;
  for (;;) {
    if (!describe(&c)) return BN_URC_FATAL_PHASE2_ERROR;
    bool handler_frame = c.cfa == e->private_2;
    BnUnwindAction actions = BN_UA_CLEANUP_PHASE | (handler_frame ? BN_UA_HANDLER_FRAME : 0);
    BnUnwindReason r = ask(&c, actions, e);
    if (r == BN_URC_INSTALL_CONTEXT) install(&c);
    if (r != BN_URC_CONTINUE_UNWIND || handler_frame) return BN_URC_FATAL_PHASE2_ERROR;
    if (!step(&c)) return BN_URC_FATAL_PHASE2_ERROR;
  }
}

BnUnwindReason forced_phase(BnUnwindException* e, const Registers* registers) {
  BnUnwindStop stop = reinterpret_cast<BnUnwindStop>(e->private_1);
  void* argument = reinterpret_cast<void*>(e->private_2);
  BnUnwindContext c;
  bool have_tables = start(&c, registers);
  for (;;) {
    bool described = have_tables && describe(&c);
    BnUnwindAction actions = BN_UA_FORCE_UNWIND | BN_UA_CLEANUP_PHASE | (described ? 0 : BN_UA_END_OF_STACK);
    if (stop(1, actions, e->exception_class, e, &c, argument) != BN_URC_NO_REASON) return BN_URC_FATAL_PHASE2_ERROR;
    if (!described) return BN_URC_END_OF_STACK;
    BnUnwindReason r = ask(&c, actions, e);
    if (r == BN_URC_INSTALL_CONTEXT) install(&c);
    if (r != BN_URC_CONTINUE_UNWIND) return BN_URC_FATAL_PHASE2_ERROR;
    if (!step(&c)) have_tables = false;
  }
}

}  // namespace

extern "C" {

BnUnwindReason bn_unwind_raise_from(BnUnwindException* e, const Registers* registers) {
  BnUnwindContext c;
  if (!start(&c, registers)) return BN_URC_END_OF_STACK;
  for (;;) {
    if (!describe(&c)) return BN_URC_END_OF_STACK;
    BnUnwindReason r = ask(&c, BN_UA_SEARCH_PHASE, e);
    if (r == BN_URC_HANDLER_FOUND) break;
    if (r != BN_URC_CONTINUE_UNWIND) return BN_URC_FATAL_PHASE1_ERROR;
    if (!step(&c)) return BN_URC_END_OF_STACK;
  }
  e->private_1 = 0;
  e->private_2 = c.cfa;
  return cleanup_phase(e, registers);
}

// From a landing pad that ran cleanups: the walk goes on from its frame, in the phase it was.
void bn_unwind_resume_from(BnUnwindException* e, const Registers* registers) {
  if (e->private_1 != 0) forced_phase(e, registers);
  else cleanup_phase(e, registers);
  bn_terminate();
}

BnUnwindReason bn_unwind_resume_or_rethrow_from(BnUnwindException* e, const Registers* registers) {
  if (e->private_1 == 0) return bn_unwind_raise_from(e, registers);
  BnUnwindReason r = forced_phase(e, registers);
  if (r != BN_URC_END_OF_STACK) bn_terminate();
  return r;
}

BnUnwindReason bn_unwind_forced_unwind_from(BnUnwindException* e, BnUnwindStop stop, void* argument,
                                            const Registers* registers) {
  if (stop == nullptr) return BN_URC_FATAL_PHASE2_ERROR;
  e->private_1 = reinterpret_cast<uint64_t>(stop);
  e->private_2 = reinterpret_cast<uint64_t>(argument);
  return forced_phase(e, registers);
}

BnUnwindReason bn_unwind_backtrace_from(BnUnwindTrace trace, void* argument, const Registers* registers) {
  BnUnwindContext c;
  if (!start(&c, registers)) return BN_URC_END_OF_STACK;
  for (;;) {
    bool described = describe(&c);
    if (!described) return BN_URC_END_OF_STACK;
    if (trace(&c, argument) != BN_URC_NO_REASON) return BN_URC_FATAL_PHASE1_ERROR;
    if (!step(&c)) return BN_URC_END_OF_STACK;
  }
}

void bn_unwind_delete_exception(BnUnwindException* e) {
  if (e->exception_cleanup != nullptr) e->exception_cleanup(BN_URC_FOREIGN_EXCEPTION_CAUGHT, e);
}

}  // extern "C"
