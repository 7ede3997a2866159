// What the unwinder knows of the frame a personality is looking at, in either model.
#pragma once
#include <stdint.h>

#include "crt/cxx/cxxabi.h"
#include "crt/cxx/frame_rules.h"
#include "crt/cxx/frame_tables.h"

// The set-jump model's per-function record, laid out by the compiler (clang, x86_64): the
// exception and selector slots are 32 bits wide there.
struct BnSjljContext {
  BnSjljContext* prev;
  int32_t call_site;  // which call is running: the landing pad's index, -1 for none
  uint32_t data[4];   // [0] the exception, [1] the selector, set before the jump
  BnPersonality personality;
  const uint8_t* lsda;
  void* jump_buffer[5];  // frame pointer, resume address, stack pointer, unused
};

struct BnUnwindContext {
  bool set_jump;
  // The table-driven model: the frame's registers, description, rules and CFA.
  bn::cxx::Registers registers;
  bn::cxx::FrameTables tables;
  bn::cxx::FrameDescription frame;
  bn::cxx::FrameRules rules;
  uint64_t cfa;
  bool ip_exact;  // the frame below is a signal frame: the IP is not a return address
  // The set-jump model: the registered record.
  BnSjljContext* sjlj;
};

extern "C" {
// The walks behind the entry points of unwind_registers.S, from the caller's registers.
BnUnwindReason bn_unwind_raise_from(BnUnwindException* e, const bn::cxx::Registers* registers);
void bn_unwind_resume_from(BnUnwindException* e, const bn::cxx::Registers* registers);
BnUnwindReason bn_unwind_resume_or_rethrow_from(BnUnwindException* e, const bn::cxx::Registers* registers);
BnUnwindReason bn_unwind_forced_unwind_from(BnUnwindException* e, BnUnwindStop stop, void* argument,
                                            const bn::cxx::Registers* registers);
BnUnwindReason bn_unwind_backtrace_from(BnUnwindTrace trace, void* argument, const bn::cxx::Registers* registers);
void bn_cxa_throw_from(void* object, const void* type, void (*destructor)(void*), const bn::cxx::Registers* registers);
void bn_cxa_rethrow_from(const bn::cxx::Registers* registers);

// unwind_registers.S
[[noreturn]] void bn_unwind_install(const bn::cxx::Registers* registers);
[[noreturn]] void bn_unwind_sjlj_jump(void* frame_pointer, void* stack_pointer, void* address);
}
