// The personality of C++ code: reads a frame's language-specific data and tells the unwinder
// what the frame does with the exception, in either table form (by code range for the
// table-driven model, by call-site index for the set-jump model), over one action walk and one
// catch matcher. In the search phase a handler found is remembered in the exception's header;
// the cleanup phase installs it, or a frame's cleanups on the way.
#include "crt/cxx/exception_header.h"
#include "crt/cxx/lsda.h"

using namespace bn::cxx;

namespace {

// The set-jump form's call-site values: -1 no call is running (nothing to do), 0 a call that
// must not throw.
const int64_t kSjljNoAction = -1;
const int64_t kSjljTerminate = 0;

BnUnwindReason install(BnUnwindContext* c, BnUnwindException* u, int64_t selector, uint64_t landing_pad) {
  bn_unwind_set_gr(c, 0, reinterpret_cast<uint64_t>(u));
  bn_unwind_set_gr(c, 1, static_cast<uint64_t>(selector));
  bn_unwind_set_ip(c, landing_pad);
  return BN_URC_INSTALL_CONTEXT;
}

// A call the function says cannot throw threw (noexcept), or its tables are broken.
[[noreturn]] void terminate_with(BnUnwindException* u) {
  if (is_cxx(u)) bn_cxa_begin_catch(u);
  bn_terminate();
}

// Finds the call site the frame is at; false when there is nothing to do in this frame.
bool call_site(const LsdaTables& t, BnUnwindContext* c, bool set_jump, BnUnwindException* u, CallSite* site) {
  if (set_jump) {
    int64_t index = static_cast<int64_t>(bn_unwind_get_ip(c)) - 1;
    if (index == kSjljNoAction) return false;
    if (index == kSjljTerminate || !find_indexed_call_site(t, static_cast<uint64_t>(index), site)) terminate_with(u);
    return true;
  }
  int before;
  uint64_t ip = bn_unwind_get_ip_info(c, &before);
  if (!find_call_site(t, before ? ip : ip - 1, site)) terminate_with(u);
  return site->landing_pad != 0;
}

BnUnwindReason personality(int version, BnUnwindAction actions, BnUnwindException* u, BnUnwindContext* c,
                           bool set_jump) {
  if (version != 1 || u == nullptr || c == nullptr) return BN_URC_FATAL_PHASE1_ERROR;
  bool cxx = is_cxx(u);
  ExceptionHeader* h = cxx ? header_of_unwind(u) : nullptr;
  if (cxx && actions == (BN_UA_CLEANUP_PHASE | BN_UA_HANDLER_FRAME)) {
    return install(c, u, h->handler_switch_value, h->landing_pad);  // what the search found
  }
  uint64_t lsda = bn_unwind_get_language_specific_data(c);
  if (lsda == 0) return BN_URC_CONTINUE_UNWIND;
  LsdaTables t;
  CallSite site;
  if (!read_lsda(lsda, bn_unwind_get_region_start(c), &t)) terminate_with(u);
  if (!call_site(t, c, set_jump, u, &site)) return BN_URC_CONTINUE_UNWIND;
  ActionResult result;
  bool forced = (actions & BN_UA_FORCE_UNWIND) != 0;
  if (!run_actions(t, site.action, cxx ? h->type : nullptr, cxx ? object_of(h) : nullptr, forced, &result)) {
    terminate_with(u);
  }
  if ((actions & BN_UA_SEARCH_PHASE) != 0) {
    if (!result.handler) return BN_URC_CONTINUE_UNWIND;
    if (cxx) {
      h->handler_switch_value = static_cast<int>(result.selector);
      h->language_specific_data = reinterpret_cast<const uint8_t*>(lsda);
      h->landing_pad = site.landing_pad;
      h->adjusted = result.adjusted;
    }
    return BN_URC_HANDLER_FOUND;
  }
  // The handler frame of another language's exception is found again here, as nothing of it
  // could be kept; other frames only run their cleanups.
  if ((actions & BN_UA_HANDLER_FRAME) != 0 && result.handler) return install(c, u, result.selector, site.landing_pad);
  if (result.cleanup) return install(c, u, 0, site.landing_pad);
  return BN_URC_CONTINUE_UNWIND;
}

}  // namespace

extern "C" {

BnUnwindReason bn_gxx_personality_v0(int version, BnUnwindAction actions, uint64_t, BnUnwindException* u,
                                     BnUnwindContext* c) {
  return personality(version, actions, u, c, false);
}

BnUnwindReason bn_gxx_personality_sj0(int version, BnUnwindAction actions, uint64_t, BnUnwindException* u,
                                      BnUnwindContext* c) {
  return personality(version, actions, u, c, true);
}

}  // extern "C"
