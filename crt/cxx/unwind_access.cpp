// What a personality or trace function reads and sets in the frame it is given, in either
// model. In the set-jump model the IP is the call-site index plus one (so 0 reads as "before
// the first call"), and the exception and selector go to the record's 32-bit slots.
#include "crt/cxx/unwind_context.h"

using bn::cxx::kRegisterCount;
using bn::cxx::kRegisterIp;

namespace {
const int kSjljDataSlots = 4;
}

extern "C" {

uint64_t bn_unwind_get_gr(BnUnwindContext* c, int index) {
  if (c->set_jump) return index >= 0 && index < kSjljDataSlots ? c->sjlj->data[index] : 0;
  return index >= 0 && index < kRegisterCount ? c->registers.r[index] : 0;
}

void bn_unwind_set_gr(BnUnwindContext* c, int index, uint64_t value) {
  if (c->set_jump) {
    // A value the slot cannot hold whole would send the landing pad to a wrong address.
    if (index < 0 || index >= kSjljDataSlots || value > UINT32_MAX) bn_terminate();
    c->sjlj->data[index] = static_cast<uint32_t>(value);
    return;
  }
  if (index >= 0 && index < kRegisterCount) c->registers.r[index] = value;
}

uint64_t bn_unwind_get_ip(BnUnwindContext* c) {
  if (c->set_jump) return static_cast<uint64_t>(static_cast<int64_t>(c->sjlj->call_site) + 1);
  return c->registers.r[kRegisterIp];
}

uint64_t bn_unwind_get_ip_info(BnUnwindContext* c, int* ip_before_insn) {
  *ip_before_insn = !c->set_jump && c->ip_exact ? 1 : 0;
  return bn_unwind_get_ip(c);
}

void bn_unwind_set_ip(BnUnwindContext* c, uint64_t ip) {
  if (c->set_jump) c->sjlj->call_site = static_cast<int32_t>(ip - 1);
  else c->registers.r[kRegisterIp] = ip;
}

uint64_t bn_unwind_get_language_specific_data(BnUnwindContext* c) {
  if (c->set_jump) return reinterpret_cast<uint64_t>(c->sjlj->lsda);
  return c->frame.lsda;
}

uint64_t bn_unwind_get_region_start(BnUnwindContext* c) { return c->set_jump ? 0 : c->frame.pc_begin; }

// The frame's stack pointer: the CFA of the frame it called, as the build machine's unwinder
// answers (the walk itself keys frames by their own CFA).
uint64_t bn_unwind_get_cfa(BnUnwindContext* c) {
  if (c->set_jump) return reinterpret_cast<uint64_t>(c->sjlj->jump_buffer[2]);
  return c->registers.r[bn::cxx::kRegisterRsp];
}

}  // extern "C"
