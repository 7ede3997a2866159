// DWARF expressions as frame rules use them: compilers emit them for realigned stacks (the CFA
// read through the frame pointer) and for signal frames. A fixed stack, every operation
// checked: an opcode outside this set fails the frame.
#include "crt/cxx/frame_rules.h"
#include "crt/cxx/table_reader.h"

namespace bn {
namespace cxx {

namespace {

const int kStackDepth = 16;
const int kMaxOperations = 256;  // branches may go back: a bound on the work

enum : uint8_t {
  kOpAddr = 0x03,
  kOpDeref = 0x06,
  kOpConst1u = 0x08,
  kOpConst1s = 0x09,
  kOpConst2u = 0x0a,
  kOpConst2s = 0x0b,
  kOpConst4u = 0x0c,
  kOpConst4s = 0x0d,
  kOpConst8u = 0x0e,
  kOpConst8s = 0x0f,
  kOpConstu = 0x10,
  kOpConsts = 0x11,
  kOpDup = 0x12,
  kOpDrop = 0x13,
  kOpOver = 0x14,
  kOpPick = 0x15,
  kOpSwap = 0x16,
  kOpRot = 0x17,
  kOpAnd = 0x1a,
  kOpMinus = 0x1c,
  kOpMul = 0x1e,
  kOpNeg = 0x1f,
  kOpNot = 0x20,
  kOpOr = 0x21,
  kOpPlus = 0x22,
  kOpPlusUconst = 0x23,
  kOpShl = 0x24,
  kOpShr = 0x25,
  kOpShra = 0x26,
  kOpXor = 0x27,
  kOpBra = 0x28,
  kOpEq = 0x29,
  kOpGe = 0x2a,
  kOpGt = 0x2b,
  kOpLe = 0x2c,
  kOpLt = 0x2d,
  kOpNe = 0x2e,
  kOpSkip = 0x2f,
  kOpLit0 = 0x30,
  kOpLit31 = 0x4f,
  kOpBreg0 = 0x70,
  kOpBreg31 = 0x8f,
  kOpBregx = 0x92,
  kOpDerefSize = 0x94,
  kOpNop = 0x96,
};

struct Stack {
  uint64_t v[kStackDepth];
  int n = 0;
  bool ok = true;
  void push(uint64_t x) {
    if (n == kStackDepth) ok = false;
    else v[n++] = x;
  }
  uint64_t pop() {
    if (n == 0) {
      ok = false;
      return 0;
    }
    return v[--n];
  }
  uint64_t& at(int from_top) {  // 0 is the top
    static uint64_t none;
    if (from_top >= n) {
      ok = false;
      return none;
    }
    return v[n - 1 - from_top];
  }
};

uint64_t register_value(const Registers& regs, uint64_t reg, bool* ok) {
  if (reg >= kRegisterCount) {
    *ok = false;
    return 0;
  }
  return regs.r[reg];
}

uint64_t binary(uint8_t op, uint64_t a, uint64_t b, bool* ok) {  // a is the second entry, b the top
  int64_t sa = static_cast<int64_t>(a), sb = static_cast<int64_t>(b);
  switch (op) {
    case kOpAnd: return a & b;
    case kOpMinus: return a - b;
    case kOpMul: return a * b;
    case kOpOr: return a | b;
    case kOpPlus: return a + b;
    case kOpShl: return b >= 64 ? 0 : a << b;
    case kOpShr: return b >= 64 ? 0 : a >> b;
    case kOpShra: return static_cast<uint64_t>(b >= 64 ? (sa < 0 ? -1 : 0) : sa >> b);
    case kOpXor: return a ^ b;
    case kOpEq: return sa == sb;
    case kOpGe: return sa >= sb;
    case kOpGt: return sa > sb;
    case kOpLe: return sa <= sb;
    case kOpLt: return sa < sb;
    case kOpNe: return sa != sb;
    default: *ok = false; return 0;
  }
}

}  // namespace

bool evaluate_expression(uint64_t address, const Registers& regs, bool has_initial, uint64_t initial, uint64_t* result) {
  TableReader outer(address, UINT64_MAX);
  uint64_t length = outer.uleb128();
  TableReader r = outer.take(length);
  Stack s;
  if (has_initial) s.push(initial);
  bool ok = r.ok();
  for (int steps = 0; ok && s.ok && !r.at_end(); steps++) {
    if (steps == kMaxOperations) return false;
    uint8_t op = r.u8();
    if (op >= kOpLit0 && op <= kOpLit31) {
      s.push(op - kOpLit0);
    } else if (op >= kOpBreg0 && op <= kOpBreg31) {
      uint64_t base = register_value(regs, op - kOpBreg0, &ok);
      s.push(base + static_cast<uint64_t>(r.sleb128()));
    } else {
      switch (op) {
        case kOpAddr: s.push(r.u64()); break;
        case kOpDeref: {
          uint64_t at = s.pop(), v = 0;
          if (s.ok) __builtin_memcpy(&v, reinterpret_cast<const void*>(at), 8);
          s.push(v);
          break;
        }
        case kOpDerefSize: {
          uint8_t size = r.u8();
          uint64_t at = s.pop(), v = 0;
          if (size == 0 || size > 8) ok = false;
          else if (s.ok) __builtin_memcpy(&v, reinterpret_cast<const void*>(at), size);
          s.push(v);
          break;
        }
        case kOpConst1u: s.push(r.u8()); break;
        case kOpConst1s: s.push(static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(r.u8())))); break;
        case kOpConst2u: s.push(r.u16()); break;
        case kOpConst2s: s.push(static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(r.u16())))); break;
        case kOpConst4u: s.push(r.u32()); break;
        case kOpConst4s: s.push(static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(r.u32())))); break;
        case kOpConst8u:
        case kOpConst8s: s.push(r.u64()); break;
        case kOpConstu: s.push(r.uleb128()); break;
        case kOpConsts: s.push(static_cast<uint64_t>(r.sleb128())); break;
        case kOpDup: s.push(s.at(0)); break;
        case kOpDrop: s.pop(); break;
        case kOpOver: s.push(s.at(1)); break;
        case kOpPick: s.push(s.at(r.u8())); break;
        case kOpSwap: {
          uint64_t t = s.at(0);
          s.at(0) = s.at(1);
          s.at(1) = t;
          break;
        }
        case kOpRot: {
          uint64_t t = s.at(0);
          s.at(0) = s.at(1);
          s.at(1) = s.at(2);
          s.at(2) = t;
          break;
        }
        case kOpNeg: s.push(0 - s.pop()); break;
        case kOpNot: s.push(~s.pop()); break;
        case kOpPlusUconst: s.push(s.pop() + r.uleb128()); break;
        case kOpSkip: {
          int16_t delta = static_cast<int16_t>(r.u16());
          r.seek(r.position() + static_cast<uint64_t>(static_cast<int64_t>(delta)));
          break;
        }
        case kOpBra: {
          int16_t delta = static_cast<int16_t>(r.u16());
          if (s.pop() != 0) r.seek(r.position() + static_cast<uint64_t>(static_cast<int64_t>(delta)));
          break;
        }
        case kOpBregx: {
          uint64_t base = register_value(regs, r.uleb128(), &ok);
          s.push(base + static_cast<uint64_t>(r.sleb128()));
          break;
        }
        case kOpNop: break;
        default: {
          uint64_t b = s.pop(), a = s.pop();
          s.push(binary(op, a, b, &ok));
        }
      }
    }
    ok = ok && r.ok();
  }
  *result = s.n > 0 ? s.at(0) : 0;
  return ok && s.ok && r.ok() && s.n > 0;
}

}  // namespace cxx
}  // namespace bn
