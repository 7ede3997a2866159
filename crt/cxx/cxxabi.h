// The C++ run-time for host code (Itanium C++ ABI, x86_64, one thread), under the library's
// own names. The freestanding archive exports each under its ABI name (__cxa_throw,
// _Unwind_RaiseException, __gxx_personality_v0, __dynamic_cast, ...:
// crt/freestanding/cxx_names.cpp and the labels of unwind_registers.S); in the hosted build
// those names belong to the C++ library of the build machine, and only these exist.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The unwinder's interface (the ABI's _Unwind_* types, by our names; same layout and values).
typedef enum {
  BN_URC_NO_REASON = 0,
  BN_URC_FOREIGN_EXCEPTION_CAUGHT = 1,
  BN_URC_FATAL_PHASE2_ERROR = 2,
  BN_URC_FATAL_PHASE1_ERROR = 3,
  BN_URC_NORMAL_STOP = 4,
  BN_URC_END_OF_STACK = 5,
  BN_URC_HANDLER_FOUND = 6,
  BN_URC_INSTALL_CONTEXT = 7,
  BN_URC_CONTINUE_UNWIND = 8,
} BnUnwindReason;

typedef int BnUnwindAction;
#define BN_UA_SEARCH_PHASE 1
#define BN_UA_CLEANUP_PHASE 2
#define BN_UA_HANDLER_FRAME 4
#define BN_UA_FORCE_UNWIND 8
#define BN_UA_END_OF_STACK 16

typedef struct BnUnwindException BnUnwindException;
typedef void (*BnUnwindCleanup)(BnUnwindReason reason, BnUnwindException* exception);
struct BnUnwindException {
  uint64_t exception_class;
  BnUnwindCleanup exception_cleanup;
  uint64_t private_1;  // forced unwind: the stop function; else 0
  uint64_t private_2;  // forced unwind: its argument; else the handler frame's CFA
} __attribute__((aligned(16)));

typedef struct BnUnwindContext BnUnwindContext;
typedef BnUnwindReason (*BnPersonality)(int version, BnUnwindAction actions, uint64_t exception_class,
                                        BnUnwindException* exception, BnUnwindContext* context);
typedef BnUnwindReason (*BnUnwindStop)(int version, BnUnwindAction actions, uint64_t exception_class,
                                       BnUnwindException* exception, BnUnwindContext* context, void* argument);
typedef BnUnwindReason (*BnUnwindTrace)(BnUnwindContext* context, void* argument);

// Table-driven unwinding (the frame descriptions of .eh_frame). The entry points that start a
// walk take their caller's registers first (unwind_registers.S).
BnUnwindReason bn_unwind_raise_exception(BnUnwindException* exception);
void bn_unwind_resume(BnUnwindException* exception);
BnUnwindReason bn_unwind_resume_or_rethrow(BnUnwindException* exception);
BnUnwindReason bn_unwind_forced_unwind(BnUnwindException* exception, BnUnwindStop stop, void* argument);
BnUnwindReason bn_unwind_backtrace(BnUnwindTrace trace, void* argument);
void bn_unwind_delete_exception(BnUnwindException* exception);

// The frame a personality or trace function is looking at (both models).
uint64_t bn_unwind_get_gr(BnUnwindContext* context, int index);
void bn_unwind_set_gr(BnUnwindContext* context, int index, uint64_t value);
uint64_t bn_unwind_get_ip(BnUnwindContext* context);
uint64_t bn_unwind_get_ip_info(BnUnwindContext* context, int* ip_before_insn);
void bn_unwind_set_ip(BnUnwindContext* context, uint64_t ip);
uint64_t bn_unwind_get_language_specific_data(BnUnwindContext* context);
uint64_t bn_unwind_get_region_start(BnUnwindContext* context);
uint64_t bn_unwind_get_cfa(BnUnwindContext* context);

// The set-jump model (clang -fsjlj-exceptions): each function with landing pads registers a
// context on entry and takes it off on return; a throw jumps to the newest.
typedef struct BnSjljContext BnSjljContext;
void bn_unwind_sjlj_register(BnSjljContext* context);
void bn_unwind_sjlj_unregister(BnSjljContext* context);
BnUnwindReason bn_unwind_sjlj_raise_exception(BnUnwindException* exception);
void bn_unwind_sjlj_resume(BnUnwindException* exception);
BnUnwindReason bn_unwind_sjlj_resume_or_rethrow(BnUnwindException* exception);
BnUnwindReason bn_unwind_sjlj_forced_unwind(BnUnwindException* exception, BnUnwindStop stop, void* argument);
// Whether a set-jump context is registered: a throw then takes that model.
int bn_unwind_sjlj_active(void);

// The personalities of C++ code, table-driven and set-jump.
BnUnwindReason bn_gxx_personality_v0(int version, BnUnwindAction actions, uint64_t exception_class,
                                     BnUnwindException* exception, BnUnwindContext* context);
BnUnwindReason bn_gxx_personality_sj0(int version, BnUnwindAction actions, uint64_t exception_class,
                                      BnUnwindException* exception, BnUnwindContext* context);

// The exception layer. Type descriptors are the ABI's std::type_info objects, passed untyped.
void* bn_cxa_allocate_exception(size_t size);
void bn_cxa_free_exception(void* object);
[[noreturn]] void bn_cxa_throw(void* object, const void* type, void (*destructor)(void*));
[[noreturn]] void bn_cxa_rethrow(void);
void* bn_cxa_begin_catch(void* unwind_exception);
void bn_cxa_end_catch(void);
void* bn_cxa_get_exception_ptr(void* unwind_exception);
const void* bn_cxa_current_exception_type(void);
[[noreturn]] void bn_cxa_call_unexpected(void* unwind_exception);
int bn_uncaught_exceptions(void);
[[noreturn]] void bn_terminate(void);
// The handler bn_terminate calls (bn_abort when none is set); answers the previous one.
void (*bn_set_terminate(void (*handler)(void)))(void);
void (*bn_get_terminate(void))(void);

// Whether a handler for catch_type catches an exception of thrown_type at thrown_object, and
// what the handler receives (the adjusted object, or the pointer value itself for pointers).
int bn_catch_matches(const void* catch_type, const void* thrown_type, void* thrown_object, void** adjusted);

// dynamic_cast to a class pointer (the ABI's __dynamic_cast).
void* bn_dynamic_cast(const void* object, const void* source_type, const void* target_type, ptrdiff_t hint);
// typeid equality and order (the ABI compares names: a type may have copies in several objects).
int bn_type_info_equal(const void* a, const void* b);
int bn_type_info_before(const void* a, const void* b);

// Exit-time destructors.
int bn_cxa_atexit(void (*function)(void*), void* argument, void* dso);
void bn_cxa_finalize(void* dso);

#ifdef __cplusplus
}
#endif
