// The call frame information program of one frame (DWARF CFI): the rules that say where the
// caller's registers and the canonical frame address (CFA) are at one code address, and the
// step from a frame's registers to its caller's.
#pragma once
#include <stdint.h>

#include "crt/cxx/frame_tables.h"

namespace bn {
namespace cxx {

// DWARF register numbers of x86_64: rax rdx rcx rbx rsi rdi rbp rsp r8-r15, then the return
// address column. Rules for higher numbers (vector registers) are read and set aside: no
// x86_64 calling convention keeps those across a call.
const int kRegisterCount = 17;
const int kRegisterRsp = 7;
const int kRegisterIp = 16;

// The order unwind_registers.S stores and loads them in.
struct Registers {
  uint64_t r[kRegisterCount];
};

enum class RuleKind : uint8_t {
  kSame,           // unchanged in the caller
  kUndefined,      // lost (the return address of the outermost frame)
  kOffset,         // saved at CFA + value
  kValueOffset,    // the caller's value is CFA + value
  kRegister,       // in register value
  kExpression,     // saved at the address the expression at value computes (CFA pushed first)
  kValueExpression,  // the caller's value is what the expression computes
};

struct Rule {
  RuleKind kind = RuleKind::kSame;
  int64_t value = 0;
};

struct FrameRules {
  // The CFA: register + offset, or (cfa_expression != 0) the expression there.
  uint64_t cfa_register = kRegisterRsp;
  int64_t cfa_offset = 0;
  uint64_t cfa_expression = 0;
  Rule rules[kRegisterCount];
  uint64_t args_size = 0;  // bytes of arguments pushed at this point (DW_CFA_GNU_args_size)
};

// Runs the CIE's initial program and the FDE's program up to pc.
bool run_frame_program(const FrameDescription& frame, uint64_t pc, FrameRules* out);
// The CFA of a frame with these registers.
bool frame_address(const FrameRules& rules, const Registers& regs, uint64_t* cfa);
// The caller's registers (its return address in r[kRegisterIp]); false when a rule cannot be
// applied or the return address is undefined (the outermost frame).
bool caller_registers(const FrameRules& rules, uint64_t return_register, const Registers& regs, Registers* caller);

// Evaluates the DWARF expression at address (a ULEB128 length, then the operations) with
// initial on the stack when has_initial.
bool evaluate_expression(uint64_t address, const Registers& regs, bool has_initial, uint64_t initial, uint64_t* result);

}  // namespace cxx
}  // namespace bn
