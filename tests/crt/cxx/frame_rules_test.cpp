// Frame descriptions built byte by byte: CIE and FDE parsing, the search table and the walk,
// the CFA program's opcodes (including remember/restore state and expressions) at each code
// address, the step to the caller's registers, and every truncation of the tables refused
// without a read past their end.
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "crt/cxx/frame_rules.h"
#include "crt/cxx/frame_tables.h"

namespace {

using bn::cxx::FrameDescription;
using bn::cxx::FrameRules;
using bn::cxx::FrameTables;
using bn::cxx::Registers;
using bn::cxx::RuleKind;

typedef std::vector<uint8_t> Bytes;

void put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; i++) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put64(Bytes& b, uint64_t v) {
  for (int i = 0; i < 8; i++) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// The code the descriptions describe (never run) lies a little above the tables, so the search
// table's 32-bit offsets reach it wherever the tables are allocated.
const uint64_t kCodeDistance = 0x10000;
uint64_t gCode;
#define kCode gCode

// CIE "zR", code alignment 1, data alignment -8, return address in 16, FDE pointers absolute
// (udata8); initial rules: CFA = rsp + 8, return address at CFA - 8.
Bytes cie() {
  Bytes body = {0, 0, 0, 0, 1, 'z', 'R', 0, 1, 0x78, 16, 1, 0x04, 0x0c, 7, 8, 0x90, 1};
  Bytes b;
  put32(b, static_cast<uint32_t>(body.size()));
  append(b, body);
  return b;
}

Bytes fde(uint32_t offset_of_fde, uint64_t begin, uint64_t size, const Bytes& program) {
  Bytes body;
  put32(body, offset_of_fde + 4);  // back to the CIE at offset 0
  put64(body, begin);
  put64(body, size);
  body.push_back(0);  // augmentation data length
  append(body, program);
  Bytes b;
  put32(b, static_cast<uint32_t>(body.size()));
  append(b, body);
  return b;
}

// A prologue and an epilogue in mid-function, as compilers emit them.
const Bytes kFramedProgram = {
    0x41,             // advance 1: after push %rbp
    0x0e, 16,         // CFA = rsp + 16
    0x86, 2,          // rbp saved at CFA - 16
    0x43,             // advance 3: after mov %rsp, %rbp
    0x0d, 6,          // CFA = rbp + 16
    0x4a,             // advance 10
    0x0a,             // remember state (an epilogue follows)
    0x0c, 7, 8,       // CFA = rsp + 8
    0xc6,             // rbp restored
    0x41,             // advance 1: after ret
    0x0b,             // restore state: the body's rules again
    0x2e, 16,         // 16 bytes of arguments pushed
};

// A realigned frame: CFA through the frame pointer's saved slot; rbp by expression; rbx as a
// value offset from the CFA; r12 in r13; r14 undefined.
const Bytes kExpressionProgram = {
    0x0f, 3, 0x76, 0x78, 0x06,  // CFA = *(rbp - 8)
    0x10, 6, 2, 0x76, 0x00,     // rbp saved at rbp + 0
    0x14, 3, 2,                 // rbx = CFA + 2 * -8 (factored)
    0x09, 12, 13,               // r12 is in r13
    0x07, 14,                   // r14 undefined
};

struct Tables {
  Tables() {
    // Their addresses fixed before the code address is taken from them; one size, so the
    // allocator keeps the two close together.
    frames.reserve(4096);
    hdr.reserve(4096);
    gCode = reinterpret_cast<uint64_t>(frames.data()) + kCodeDistance;
  }
  Bytes hdr, frames;
  FrameTables extents() const {
    FrameTables t;
    t.frames_begin = reinterpret_cast<uint64_t>(frames.data());
    t.frames_end = t.frames_begin + frames.size();
    if (!hdr.empty()) {
      t.hdr_begin = reinterpret_cast<uint64_t>(hdr.data());
      t.hdr_end = t.hdr_begin + hdr.size();
    }
    return t;
  }
};

// Two FDEs after the CIE, a terminator; with_hdr adds the sorted search table (datarel sdata4).
Tables make_tables(bool with_hdr) {
  Tables t;
  append(t.frames, cie());
  uint32_t first = static_cast<uint32_t>(t.frames.size());
  append(t.frames, fde(first, kCode, 0x20, kFramedProgram));
  uint32_t second = static_cast<uint32_t>(t.frames.size());
  append(t.frames, fde(second, kCode + 0x100, 0x40, kExpressionProgram));
  put32(t.frames, 0);
  if (with_hdr) {
    append(t.hdr, {1, 0x04, 0x03, 0x3b});  // version, eh_frame_ptr udata8, count udata4, table datarel sdata4
    put64(t.hdr, 0);                 // filled below
    put32(t.hdr, 2);
    t.hdr.resize(t.hdr.size() + 16);
    uint64_t hdr = reinterpret_cast<uint64_t>(t.hdr.data()), frames = reinterpret_cast<uint64_t>(t.frames.data());
    std::memcpy(&t.hdr[4], &frames, 8);
    int32_t entries[4] = {static_cast<int32_t>(kCode - hdr), static_cast<int32_t>(frames + first - hdr),
                          static_cast<int32_t>(kCode + 0x100 - hdr), static_cast<int32_t>(frames + second - hdr)};
    std::memcpy(&t.hdr[16], entries, sizeof entries);
  }
  return t;
}

struct Expected {
  uint64_t pc;  // from the code's start
  uint64_t cfa_register;
  int64_t cfa_offset;
  RuleKind rbp;
  uint64_t args_size;
};

TEST(CxxFrameRules, FramedFunctionRulesAtEachAddress) {
  const Expected cases[] = {
      {0, 7, 8, RuleKind::kSame, 0},
      {1, 7, 16, RuleKind::kOffset, 0},
      {3, 7, 16, RuleKind::kOffset, 0},
      {4, 6, 16, RuleKind::kOffset, 0},
      {13, 6, 16, RuleKind::kOffset, 0},
      {14, 7, 8, RuleKind::kSame, 0},
      {15, 6, 16, RuleKind::kOffset, 16},
      {0x1f, 6, 16, RuleKind::kOffset, 16},
  };
  for (bool with_hdr : {false, true}) {
    Tables t = make_tables(with_hdr);
    for (const Expected& e : cases) {
      SCOPED_TRACE(testing::Message() << "pc +" << e.pc << (with_hdr ? " (search table)" : " (walk)"));
      FrameDescription d;
      ASSERT_TRUE(bn::cxx::find_frame_description(t.extents(), kCode + e.pc, &d));
      EXPECT_EQ(d.pc_begin, kCode);
      EXPECT_EQ(d.pc_end, kCode + 0x20);
      EXPECT_EQ(d.cie.return_register, 16u);
      EXPECT_EQ(d.cie.data_alignment, -8);
      FrameRules r;
      ASSERT_TRUE(bn::cxx::run_frame_program(d, kCode + e.pc, &r));
      EXPECT_EQ(r.cfa_register, e.cfa_register);
      EXPECT_EQ(r.cfa_offset, e.cfa_offset);
      EXPECT_EQ(r.rules[6].kind, e.rbp);
      if (e.rbp == RuleKind::kOffset) EXPECT_EQ(r.rules[6].value, -16);
      EXPECT_EQ(r.rules[16].kind, RuleKind::kOffset);
      EXPECT_EQ(r.rules[16].value, -8);
      EXPECT_EQ(r.args_size, e.args_size);
    }
  }
}

TEST(CxxFrameRules, AddressesOutsideEveryDescriptionAreNotFound) {
  for (bool with_hdr : {false, true}) {
    Tables t = make_tables(with_hdr);
    FrameDescription d;
    for (uint64_t pc : {kCode - 1, kCode + 0x20, kCode + 0xff, kCode + 0x140, uint64_t{0}}) {
      EXPECT_FALSE(bn::cxx::find_frame_description(t.extents(), pc, &d)) << std::hex << pc;
    }
    EXPECT_TRUE(bn::cxx::find_frame_description(t.extents(), kCode + 0x13f, &d));
  }
}

TEST(CxxFrameRules, StepAppliesEveryRuleKind) {
  Tables t = make_tables(true);
  FrameDescription d;
  FrameRules r;
  ASSERT_TRUE(bn::cxx::find_frame_description(t.extents(), kCode + 0x110, &d));
  ASSERT_TRUE(bn::cxx::run_frame_program(d, kCode + 0x110, &r));
  // A stack: rbp points at the saved rbp; the word below it holds the CFA; the return address
  // lies at CFA - 8.
  alignas(16) uint64_t stack[16] = {};
  uint64_t base = reinterpret_cast<uint64_t>(stack);
  uint64_t cfa = base + 12 * 8;
  stack[4] = 0x1111;     // saved rbp, at rbp + 0
  stack[3] = cfa;        // at rbp - 8
  stack[11] = 0x402222;  // return address at CFA - 8
  Registers regs = {};
  regs.r[6] = base + 4 * 8;
  regs.r[7] = base;
  regs.r[13] = 0x1313;
  regs.r[14] = 0x1414;
  regs.r[15] = 0x1515;
  uint64_t computed;
  ASSERT_TRUE(bn::cxx::frame_address(r, regs, &computed));
  EXPECT_EQ(computed, cfa);
  Registers caller;
  ASSERT_TRUE(bn::cxx::caller_registers(r, 16, regs, &caller));
  EXPECT_EQ(caller.r[7], cfa);
  EXPECT_EQ(caller.r[6], 0x1111u);
  EXPECT_EQ(caller.r[3], cfa - 16);
  EXPECT_EQ(caller.r[12], 0x1313u);
  EXPECT_EQ(caller.r[14], 0u);
  EXPECT_EQ(caller.r[15], 0x1515u);  // no rule: the same value
  EXPECT_EQ(caller.r[16], 0x402222u);
}

TEST(CxxFrameRules, UndefinedReturnAddressEndsTheWalk) {
  Bytes program = {0x07, 16};  // the outermost frame: no caller
  Tables t;
  append(t.frames, cie());
  uint32_t at = static_cast<uint32_t>(t.frames.size());
  append(t.frames, fde(at, kCode, 8, program));
  put32(t.frames, 0);
  FrameDescription d;
  FrameRules r;
  ASSERT_TRUE(bn::cxx::find_frame_description(t.extents(), kCode + 2, &d));
  ASSERT_TRUE(bn::cxx::run_frame_program(d, kCode + 2, &r));
  alignas(16) uint64_t stack[4] = {};
  Registers regs = {}, caller;
  regs.r[7] = reinterpret_cast<uint64_t>(stack);
  EXPECT_FALSE(bn::cxx::caller_registers(r, 16, regs, &caller));
}

TEST(CxxFrameRules, UnknownOpcodesAndUnbalancedStatesFail) {
  const Bytes programs[] = {
      {0x3f},              // no such opcode
      {0x0b},              // restore state with nothing remembered
      {0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a},  // remembered deeper than any compiler nests
      {0x0e},              // operand missing at the FDE's end
  };
  for (const Bytes& program : programs) {
    Tables t;
    append(t.frames, cie());
    uint32_t at = static_cast<uint32_t>(t.frames.size());
    append(t.frames, fde(at, kCode, 8, program));
    put32(t.frames, 0);
    FrameDescription d;
    FrameRules r;
    ASSERT_TRUE(bn::cxx::find_frame_description(t.extents(), kCode + 4, &d));
    EXPECT_FALSE(bn::cxx::run_frame_program(d, kCode + 4, &r)) << int(program[0]);
  }
}

// Every cut of the tables: a search that finds nothing or fails, never a read past the end
// (the sanitizer build holds each cut in a buffer of exactly its size).
TEST(CxxFrameRules, EveryTruncationIsRefusedWithinTheTables) {
  Tables whole = make_tables(false);
  const uint64_t code = gCode;
  for (size_t n = 0; n < whole.frames.size() - 4; n++) {
    Tables cut;
    cut.frames = Bytes(whole.frames.begin(), whole.frames.begin() + static_cast<long>(n));
    FrameDescription d;
    FrameRules r;
    bool found = bn::cxx::find_frame_description(cut.extents(), code + 0x110, &d);
    if (found) found = bn::cxx::run_frame_program(d, code + 0x110, &r);
    EXPECT_FALSE(found) << n;
  }
  Tables with_hdr = make_tables(true);
  for (size_t n = 0; n < with_hdr.hdr.size(); n++) {
    Tables cut = make_tables(true);
    cut.hdr.resize(n);
    FrameDescription d;
    // A cut search table falls back to the walk, or finds nothing: never a wrong entry.
    if (bn::cxx::find_frame_description(cut.extents(), kCode + 0x110, &d)) EXPECT_EQ(d.pc_begin, kCode + 0x100) << n;
  }
}

}  // namespace
