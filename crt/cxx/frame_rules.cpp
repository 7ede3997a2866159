// The CFA program interpreter: the opcodes of DWARF's call frame instructions that compilers
// emit for x86_64, and the GNU ones (DW_CFA_GNU_args_size, DW_CFA_GNU_negative_offset_extended).
#include "crt/cxx/frame_rules.h"

#include "crt/cxx/table_reader.h"

namespace bn {
namespace cxx {

namespace {

// Primary opcodes keep an operand in their low six bits.
const uint8_t kCfaAdvanceLoc = 0x40;
const uint8_t kCfaOffset = 0x80;
const uint8_t kCfaRestore = 0xc0;
const uint8_t kCfaPrimaryMask = 0xc0;
const uint8_t kCfaOperandMask = 0x3f;

enum : uint8_t {
  kCfaNop = 0x00,
  kCfaSetLoc = 0x01,
  kCfaAdvanceLoc1 = 0x02,
  kCfaAdvanceLoc2 = 0x03,
  kCfaAdvanceLoc4 = 0x04,
  kCfaOffsetExtended = 0x05,
  kCfaRestoreExtended = 0x06,
  kCfaUndefined = 0x07,
  kCfaSameValue = 0x08,
  kCfaRegister = 0x09,
  kCfaRememberState = 0x0a,
  kCfaRestoreState = 0x0b,
  kCfaDefCfa = 0x0c,
  kCfaDefCfaRegister = 0x0d,
  kCfaDefCfaOffset = 0x0e,
  kCfaDefCfaExpression = 0x0f,
  kCfaExpression = 0x10,
  kCfaOffsetExtendedSf = 0x11,
  kCfaDefCfaSf = 0x12,
  kCfaDefCfaOffsetSf = 0x13,
  kCfaValOffset = 0x14,
  kCfaValOffsetSf = 0x15,
  kCfaValExpression = 0x16,
  kCfaGnuArgsSize = 0x2e,
  kCfaGnuNegativeOffsetExtended = 0x2f,
};

// remember_state nests once or twice in compiled code (an epilogue in mid-function).
const int kMaxRememberedStates = 8;

struct Interpreter {
  Interpreter(const FrameDescription& f, uint64_t pc, FrameRules* out)
      : frame(f), target(pc), location(f.pc_begin), rules(out) {}

  const FrameDescription& frame;
  uint64_t target;
  uint64_t location;
  FrameRules* rules;
  FrameRules initial;  // after the CIE's program: what DW_CFA_restore returns to
  FrameRules remembered[kMaxRememberedStates];
  int depth = 0;

  void set(uint64_t reg, RuleKind kind, int64_t value) {
    if (reg < kRegisterCount) rules->rules[reg] = Rule{kind, value};
  }
  void restore(uint64_t reg) {
    if (reg < kRegisterCount) rules->rules[reg] = initial.rules[reg];
  }
  // An expression's operand: its address, after which the reader skips its bytes.
  int64_t expression(TableReader& r) {
    uint64_t at = r.position();
    r.skip(r.uleb128());
    return static_cast<int64_t>(at);
  }
  // Moves the location; false once it passes the target (the rules in force are found).
  bool advance(uint64_t delta) {
    location += delta * frame.cie.code_alignment;
    return location <= target;
  }

  bool run(TableReader r);
  bool step(TableReader& r, uint8_t op);
};

bool Interpreter::run(TableReader r) {
  while (!r.at_end()) {
    uint8_t op = r.u8();
    if (!r.ok()) return false;
    uint8_t operand = op & kCfaOperandMask;
    switch (op & kCfaPrimaryMask) {
      case kCfaAdvanceLoc:
        if (!advance(operand)) return true;
        break;
      case kCfaOffset:
        set(operand, RuleKind::kOffset, static_cast<int64_t>(r.uleb128()) * frame.cie.data_alignment);
        break;
      case kCfaRestore: restore(operand); break;
      default:
        if (!step(r, op)) return location > target && r.ok();
    }
    if (!r.ok()) return false;
  }
  return true;
}

// One extended opcode; false to stop (at the target, or on an opcode no compiler emits).
bool Interpreter::step(TableReader& r, uint8_t op) {
  const int64_t align = frame.cie.data_alignment;
  uint64_t reg;
  switch (op) {
    case kCfaNop: return true;
    case kCfaSetLoc: {
      PointerBases bases;
      location = r.encoded(frame.cie.fde_encoding, bases);
      return location <= target;
    }
    case kCfaAdvanceLoc1: return advance(r.u8());
    case kCfaAdvanceLoc2: return advance(r.u16());
    case kCfaAdvanceLoc4: return advance(r.u32());
    case kCfaOffsetExtended:
      reg = r.uleb128();
      set(reg, RuleKind::kOffset, static_cast<int64_t>(r.uleb128()) * align);
      return true;
    case kCfaOffsetExtendedSf:
      reg = r.uleb128();
      set(reg, RuleKind::kOffset, r.sleb128() * align);
      return true;
    case kCfaGnuNegativeOffsetExtended:
      reg = r.uleb128();
      set(reg, RuleKind::kOffset, -static_cast<int64_t>(r.uleb128()) * align);
      return true;
    case kCfaValOffset:
      reg = r.uleb128();
      set(reg, RuleKind::kValueOffset, static_cast<int64_t>(r.uleb128()) * align);
      return true;
    case kCfaValOffsetSf:
      reg = r.uleb128();
      set(reg, RuleKind::kValueOffset, r.sleb128() * align);
      return true;
    case kCfaRestoreExtended: restore(r.uleb128()); return true;
    case kCfaUndefined: set(r.uleb128(), RuleKind::kUndefined, 0); return true;
    case kCfaSameValue: set(r.uleb128(), RuleKind::kSame, 0); return true;
    case kCfaRegister:
      reg = r.uleb128();
      set(reg, RuleKind::kRegister, static_cast<int64_t>(r.uleb128()));
      return true;
    case kCfaExpression:
      reg = r.uleb128();
      set(reg, RuleKind::kExpression, expression(r));
      return true;
    case kCfaValExpression:
      reg = r.uleb128();
      set(reg, RuleKind::kValueExpression, expression(r));
      return true;
    case kCfaRememberState:
      if (depth == kMaxRememberedStates) return false;
      remembered[depth++] = *rules;
      return true;
    case kCfaRestoreState: {
      if (depth == 0) return false;
      // The rules and the CFA come back (an epilogue's remembered body rules); the pushed
      // arguments' size is the code's current one.
      uint64_t args_size = rules->args_size;
      *rules = remembered[--depth];
      rules->args_size = args_size;
      return true;
    }
    case kCfaDefCfa:
      rules->cfa_register = r.uleb128();
      rules->cfa_offset = static_cast<int64_t>(r.uleb128());
      rules->cfa_expression = 0;
      return true;
    case kCfaDefCfaSf:
      rules->cfa_register = r.uleb128();
      rules->cfa_offset = r.sleb128() * align;
      rules->cfa_expression = 0;
      return true;
    case kCfaDefCfaRegister:
      rules->cfa_register = r.uleb128();
      rules->cfa_expression = 0;
      return true;
    case kCfaDefCfaOffset: rules->cfa_offset = static_cast<int64_t>(r.uleb128()); return true;
    case kCfaDefCfaOffsetSf: rules->cfa_offset = r.sleb128() * align; return true;
    case kCfaDefCfaExpression: rules->cfa_expression = static_cast<uint64_t>(expression(r)); return true;
    case kCfaGnuArgsSize: rules->args_size = r.uleb128(); return true;
    default: r.fail(); return false;
  }
}

uint64_t load64(uint64_t address) {
  uint64_t v;
  __builtin_memcpy(&v, reinterpret_cast<const void*>(address), 8);
  return v;
}

}  // namespace

bool run_frame_program(const FrameDescription& frame, uint64_t pc, FrameRules* out) {
  *out = FrameRules();
  Interpreter in(frame, pc, out);
  if (!in.run(TableReader(frame.cie.instructions, frame.cie.instructions_end))) return false;
  in.initial = *out;
  in.depth = 0;
  in.location = frame.pc_begin;
  return in.run(TableReader(frame.instructions, frame.instructions_end));
}

bool frame_address(const FrameRules& rules, const Registers& regs, uint64_t* cfa) {
  if (rules.cfa_expression != 0) return evaluate_expression(rules.cfa_expression, regs, false, 0, cfa);
  if (rules.cfa_register >= kRegisterCount) return false;
  *cfa = regs.r[rules.cfa_register] + static_cast<uint64_t>(rules.cfa_offset);
  return true;
}

bool caller_registers(const FrameRules& rules, uint64_t return_register, const Registers& regs, Registers* caller) {
  uint64_t cfa;
  if (return_register >= kRegisterCount || !frame_address(rules, regs, &cfa)) return false;
  *caller = regs;
  caller->r[kRegisterRsp] = cfa;  // by definition, the caller's stack pointer at the call
  for (int i = 0; i < kRegisterCount; i++) {
    const Rule& rule = rules.rules[i];
    uint64_t at, value = regs.r[i];
    switch (rule.kind) {
      case RuleKind::kSame: continue;
      case RuleKind::kUndefined:
        if (static_cast<uint64_t>(i) == return_register) return false;
        value = 0;
        break;
      case RuleKind::kOffset: value = load64(cfa + static_cast<uint64_t>(rule.value)); break;
      case RuleKind::kValueOffset: value = cfa + static_cast<uint64_t>(rule.value); break;
      case RuleKind::kRegister:
        if (rule.value < 0 || rule.value >= kRegisterCount) return false;
        value = regs.r[rule.value];
        break;
      case RuleKind::kExpression:
        if (!evaluate_expression(static_cast<uint64_t>(rule.value), regs, true, cfa, &at)) return false;
        value = load64(at);
        break;
      case RuleKind::kValueExpression:
        if (!evaluate_expression(static_cast<uint64_t>(rule.value), regs, true, cfa, &value)) return false;
        break;
    }
    caller->r[i] = value;
  }
  caller->r[kRegisterIp] = caller->r[return_register];
  return caller->r[kRegisterIp] != 0;
}

}  // namespace cxx
}  // namespace bn
