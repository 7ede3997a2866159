// The language-specific data of a C++ function (.gcc_except_table): a header, the call-site
// table (by code range in the table-driven model, by index in the set-jump model), the action
// table and the type table with the throw(...) lists after it.
#pragma once
#include <stdint.h>

#include "crt/cxx/table_reader.h"
#include "crt/cxx/type_descriptors.h"

namespace bn {
namespace cxx {

struct LsdaTables {
  uint64_t landing_base = 0;  // landing pads are offsets from here (the function's start)
  uint8_t type_encoding = kPeOmit;
  uint64_t type_base = 0;  // the type table ends here; entry i (from 1) lies i entries below
  uint8_t site_encoding = kPeOmit;
  TableReader sites;
  uint64_t actions = 0;  // the action table: from the call-site table's end ...
  uint64_t actions_end = 0;  // ... to the type table, or a fixed limit without one
};

bool read_lsda(uint64_t lsda, uint64_t region_start, LsdaTables* out);

struct CallSite {
  uint64_t landing_pad;  // 0: none (the table-driven form)
  uint64_t action;       // 0: cleanup only; else the action record's offset plus one
};

// The table-driven form: the entry whose range holds pc; false when none does (the call may
// not throw: terminate).
bool find_call_site(const LsdaTables& t, uint64_t pc, CallSite* out);
// The set-jump form: entry index (from 1); the landing pad is the index of the code the
// function's dispatch jumps to, plus one.
bool find_indexed_call_site(const LsdaTables& t, uint64_t index, CallSite* out);

// What an action chain does for one exception.
struct ActionResult {
  bool handler = false;  // a catch clause or a throw(...) list the exception is outside applies
  bool cleanup = false;  // a cleanup is on the chain
  int64_t selector = 0;  // the handler's filter value: the landing pad's switch
  void* adjusted = nullptr;
};

// thrown is null for an exception of another language, which only catch (...) and throw(...)
// lists take; forced (a forced unwind) takes cleanups only. False on a broken table.
bool run_actions(const LsdaTables& t, uint64_t action, const TypeDescriptor* thrown, void* object, bool forced,
                 ActionResult* out);

}  // namespace cxx
}  // namespace bn
