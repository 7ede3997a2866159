// Standard names of the C++ run-time's C entry points (freestanding build only). The ones that
// start an unwind take their caller's registers and are labels in crt/cxx/unwind_registers.S.
#include <stddef.h>
#include <stdint.h>

#include "crt/cxx/cxxabi.h"

namespace std {
class type_info;
}

extern "C" {
void* __cxa_allocate_exception(size_t size) noexcept { return bn_cxa_allocate_exception(size); }
void __cxa_free_exception(void* object) noexcept { bn_cxa_free_exception(object); }
void* __cxa_begin_catch(void* e) noexcept { return bn_cxa_begin_catch(e); }
void __cxa_end_catch() { bn_cxa_end_catch(); }
void* __cxa_get_exception_ptr(void* e) noexcept { return bn_cxa_get_exception_ptr(e); }
std::type_info* __cxa_current_exception_type() noexcept {
  return static_cast<std::type_info*>(const_cast<void*>(bn_cxa_current_exception_type()));
}
void __cxa_call_unexpected(void* e) { bn_cxa_call_unexpected(e); }
unsigned int __cxa_uncaught_exceptions() noexcept { return static_cast<unsigned int>(bn_uncaught_exceptions()); }
void* __dynamic_cast(const void* object, const void* source, const void* target, ptrdiff_t hint) {
  return bn_dynamic_cast(object, source, target, hint);
}

BnUnwindReason __gxx_personality_v0(int version, BnUnwindAction actions, uint64_t exception_class,
                                    BnUnwindException* e, BnUnwindContext* c) {
  return bn_gxx_personality_v0(version, actions, exception_class, e, c);
}
BnUnwindReason __gxx_personality_sj0(int version, BnUnwindAction actions, uint64_t exception_class,
                                     BnUnwindException* e, BnUnwindContext* c) {
  return bn_gxx_personality_sj0(version, actions, exception_class, e, c);
}

void _Unwind_DeleteException(BnUnwindException* e) { bn_unwind_delete_exception(e); }
uint64_t _Unwind_GetGR(BnUnwindContext* c, int index) { return bn_unwind_get_gr(c, index); }
void _Unwind_SetGR(BnUnwindContext* c, int index, uint64_t value) { bn_unwind_set_gr(c, index, value); }
uint64_t _Unwind_GetIP(BnUnwindContext* c) { return bn_unwind_get_ip(c); }
uint64_t _Unwind_GetIPInfo(BnUnwindContext* c, int* before) { return bn_unwind_get_ip_info(c, before); }
void _Unwind_SetIP(BnUnwindContext* c, uint64_t ip) { bn_unwind_set_ip(c, ip); }
uint64_t _Unwind_GetLanguageSpecificData(BnUnwindContext* c) { return bn_unwind_get_language_specific_data(c); }
uint64_t _Unwind_GetRegionStart(BnUnwindContext* c) { return bn_unwind_get_region_start(c); }
uint64_t _Unwind_GetCFA(BnUnwindContext* c) { return bn_unwind_get_cfa(c); }

void _Unwind_SjLj_Register(BnSjljContext* c) { bn_unwind_sjlj_register(c); }
void _Unwind_SjLj_Unregister(BnSjljContext* c) { bn_unwind_sjlj_unregister(c); }
BnUnwindReason _Unwind_SjLj_RaiseException(BnUnwindException* e) { return bn_unwind_sjlj_raise_exception(e); }
void _Unwind_SjLj_Resume(BnUnwindException* e) { bn_unwind_sjlj_resume(e); }
BnUnwindReason _Unwind_SjLj_Resume_or_Rethrow(BnUnwindException* e) { return bn_unwind_sjlj_resume_or_rethrow(e); }
BnUnwindReason _Unwind_SjLj_ForcedUnwind(BnUnwindException* e, BnUnwindStop stop, void* argument) {
  return bn_unwind_sjlj_forced_unwind(e, stop, argument);
}
}  // extern "C"
