// Throw and catch by type and by base, catch (...), rethrow, nested exceptions, destructors
// during unwinding (one with a try of its own), pointer and qualification catches, the
// standard exceptions, dynamic_cast up, down and across virtual and multiple inheritance,
// typeid, and a forced unwind. Every line is the same whatever run-time runs it; the build
// machine's C++ library gives the expected lines.
#include <exception>
#include <new>
#include <typeinfo>

#include "probes.h"

// The ambiguous-base probe has a handler the compiler thinks unreachable: at run time the
// ambiguity makes it the one that catches.
#pragma GCC diagnostic ignored "-Wexceptions"

extern "C" [[noreturn]] void __cxa_throw_bad_array_new_length();

namespace {

int gLines = 0;

// A line of text and numbers, with no C library.
struct Line {
  char text[160];
  int n = 0;
  Line& put(const char* s) {
    while (*s != 0 && n < 159) text[n++] = *s++;
    return *this;
  }
  Line& put(long v) {
    char digits[24];
    int k = 0;
    unsigned long u = v < 0 ? 0 - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
    do digits[k++] = static_cast<char>('0' + u % 10); while ((u /= 10) != 0);
    if (v < 0) put("-");
    while (k > 0 && n < 159) text[n++] = digits[--k];
    return *this;
  }
  void print() {
    text[n] = 0;
    probe_print(text);
    gLines++;
  }
};

int gDestroyed = 0;
int gCopies = 0;

struct Tracked {
  int id;
  explicit Tracked(int i) : id(i) {}
  Tracked(const Tracked& o) : id(o.id) { gCopies++; }
  ~Tracked() { gDestroyed++; }
};

struct Base {
  int base_value = 11;
  virtual ~Base() {}
  virtual int kind() const { return 1; }
};
struct Derived : Base {
  int derived_value = 22;
  int kind() const override { return 2; }
};
struct Left {
  long left = 3;
  virtual ~Left() {}
};
struct Right {
  long right = 4;
  virtual ~Right() {}
};
struct Both : Left, Right {
  long both = 5;
};
struct VBase {
  int v = 6;
  virtual ~VBase() {}
};
struct VLeft : virtual VBase {
  int l = 7;
};
struct VRight : virtual VBase {
  int r = 8;
};
struct Diamond : VLeft, VRight {
  int d = 9;
};
struct Hidden : private Base {};
struct Twice1 : Base {};
struct Twice2 : Base {};
struct Twice : Twice1, Twice2 {};

__attribute__((noinline)) void throw_int(int v) { throw v; }
__attribute__((noinline)) void throw_derived() { throw Derived(); }
__attribute__((noinline)) void throw_both() { throw Both(); }
__attribute__((noinline)) void throw_diamond() { throw Diamond(); }

__attribute__((noinline)) int deep(int n) {
  Tracked t(n);
  if (n < 0) return 0;  // not reached: the recursion ends in the throw
  if (n == 0) throw_int(77);
  return deep(n - 1) + t.id;
}

void probe_int() {
  try {
    throw_int(7);
  } catch (long) {
    Line().put("int: caught as long").print();
  } catch (int v) {
    Line().put("int: caught as int ").put(static_cast<long>(v)).print();
  }
}

void probe_base() {
  try {
    throw_derived();
  } catch (Base& b) {
    Line().put("derived: caught as Base& kind ").put(static_cast<long>(b.kind())).put(" value ").put(static_cast<long>(b.base_value)).print();
  }
  try {
    throw_both();
  } catch (Right& r) {
    Line().put("both: caught as second base Right& ").put(r.right).print();
  }
  try {
    throw_diamond();
  } catch (VBase& v) {
    Line().put("diamond: caught as virtual base ").put(static_cast<long>(v.v)).print();
  }
  try {
    throw Twice();
  } catch (Base&) {
    Line().put("twice: ambiguous base caught (wrong)").print();
  } catch (Twice1& t) {
    Line().put("twice: ambiguous base skipped, caught as Twice1 ").put(static_cast<long>(t.base_value)).print();
  }
  try {
    throw Hidden();
  } catch (Base&) {
    Line().put("hidden: private base caught (wrong)").print();
  } catch (...) {
    Line().put("hidden: private base skipped, caught by catch (...)").print();
  }
}

void probe_catch_all_and_rethrow() {
  try {
    try {
      throw_int(5);
    } catch (...) {
      Line().put("rethrow: catch (...) saw ").put(static_cast<long>(std::uncaught_exceptions())).put(" uncaught").print();
      throw;
    }
  } catch (int v) {
    Line().put("rethrow: outer caught int ").put(static_cast<long>(v)).print();
  }
}

struct Unwinder {
  ~Unwinder() {
    int during = std::uncaught_exceptions();
    try {
      throw_int(99);
    } catch (int v) {
      Line().put("destructor: inner try caught ").put(static_cast<long>(v)).put(" while ").put(static_cast<long>(during)).put(" uncaught").print();
    }
  }
};

void probe_destructor_try() {
  try {
    Unwinder u;
    throw_derived();
  } catch (Derived& d) {
    Line().put("destructor: outer caught Derived ").put(static_cast<long>(d.derived_value)).print();
  }
}

void probe_nested() {
  try {
    throw_int(1);
  } catch (int outer) {
    try {
      throw_derived();
    } catch (Base& inner) {
      Line().put("nested: inner ").put(static_cast<long>(inner.kind())).put(" inside outer ").put(static_cast<long>(outer)).print();
    }
    Line().put("nested: current type back to ").put(std::uncaught_exceptions() == 0 ? "none uncaught" : "uncaught").print();
  }
}

void probe_cleanups() {
  gDestroyed = 0;
  try {
    deep(20);
  } catch (int v) {
    Line().put("cleanups: caught ").put(static_cast<long>(v)).put(" after ").put(static_cast<long>(gDestroyed)).put(" destructors").print();
  }
  gCopies = 0;
  gDestroyed = 0;
  try {
    throw Tracked(3);
  } catch (Tracked t) {
    Line().put("by value: id ").put(static_cast<long>(t.id)).put(" copies ").put(static_cast<long>(gCopies)).print();
  }
  Line().put("by value: destroyed ").put(static_cast<long>(gDestroyed)).print();
}

void probe_pointers() {
  static Derived d;
  static int i = 42;
  try {
    throw &d;
  } catch (Base* b) {
    Line().put("pointer: Derived* as Base* kind ").put(static_cast<long>(b->kind())).print();
  }
  static Both both;
  try {
    throw &both;
  } catch (Right* r) {
    Line().put("pointer: Both* as Right* adjusted ").put(r == static_cast<Right*>(&both) ? "yes" : "no").print();
  }
  try {
    throw &i;
  } catch (const int* p) {
    Line().put("pointer: int* as const int* ").put(static_cast<long>(*p)).print();
  }
  try {
    throw &i;
  } catch (const volatile void* p) {
    Line().put("pointer: int* as const volatile void* ").put(p == &i ? "same" : "other").print();
  }
  int* ip = &i;
  try {
    throw &ip;
  } catch (const int** p) {
    Line().put("pointer: int** as const int** (wrong)").print();
  } catch (const int* const* p) {
    Line().put("pointer: int** as const int* const* ").put(static_cast<long>(**p)).print();
  }
  try {
    throw static_cast<const int*>(&i);
  } catch (int*) {
    Line().put("pointer: const int* as int* (wrong)").print();
  } catch (...) {
    Line().put("pointer: const int* not caught as int*").print();
  }
  try {
    throw nullptr;
  } catch (Derived* p) {
    Line().put("pointer: nullptr as Derived* ").put(p == nullptr ? "null" : "non-null").print();
  }
  try {
    throw nullptr;
  } catch (int Base::*m) {
    Line().put("pointer: nullptr as int Base::* ").put(m == nullptr ? "null" : "non-null").print();
  }
  int Base::*member = &Base::base_value;
  try {
    throw member;
  } catch (const int Base::*m) {
    Line().put("pointer: int Base::* as const int Base::* ").put(static_cast<long>(d.*m)).print();
  }
  void (*function)() noexcept = [] () noexcept {};
  try {
    throw function;
  } catch (void (*f)()) {
    Line().put("pointer: noexcept function as plain function pointer ").put(f != nullptr ? "ok" : "null").print();
  }
}

void probe_standard() {
  try {
    throw std::bad_alloc();
  } catch (std::exception& e) {
    Line().put("standard: ").put(e.what()).print();
  }
  // What g++ calls for a new[] of a negative length (clang passes the overflowing size to
  // operator new instead, which the library's halts on).
  try {
    __cxa_throw_bad_array_new_length();
  } catch (std::bad_array_new_length& e) {
    Line().put("standard: new[] ").put(e.what()).print();
  }
  Base* b = new Base;
  try {
    Derived& d = dynamic_cast<Derived&>(*b);
    Line().put("standard: bad reference cast passed (wrong) ").put(static_cast<long>(d.kind())).print();
  } catch (std::bad_cast& e) {
    Line().put("standard: ").put(e.what()).print();
  }
  delete b;
  Base* null = nullptr;
  try {
    Line().put(typeid(*null).name()).print();
  } catch (std::exception& e) {
    Line().put("standard: ").put(e.what()).print();
  }
}

template <typename To, typename From>
const char* cast(From* p, void* expected) {
  To* r = dynamic_cast<To*>(p);
  if (r == nullptr) return expected == nullptr ? "null" : "null (wrong)";
  return static_cast<void*>(r) == expected ? "right" : "wrong";
}

void probe_casts() {
  Derived d;
  Base* b = &d;
  Both both;
  Left* left = &both;
  Diamond diamond;
  VBase* vbase = &diamond;
  VLeft* vleft = &diamond;
  Twice twice;
  Base* twice_base = static_cast<Twice1*>(&twice);
  Base plain;
  Line()
      .put("cast: down ").put(cast<Derived>(b, &d))
      .put(", down fails ").put(cast<Derived>(&plain, nullptr))
      .put(", cross ").put(cast<Right>(left, static_cast<Right*>(&both)))
      .put(", from virtual base ").put(cast<Diamond>(vbase, &diamond))
      .put(", virtual cross ").put(cast<VRight>(vleft, static_cast<VRight*>(&diamond)))
      .put(", ambiguous ").put(cast<Twice>(twice_base, &twice))
      .put(", to ambiguous base ").put(cast<Base>(static_cast<Left*>(nullptr), nullptr))
      .print();
  Line()
      .put("cast: void* of Right ").put(dynamic_cast<void*>(static_cast<Right*>(&both)) == static_cast<void*>(&both) ? "whole" : "wrong")
      .put(", void* of virtual base ").put(dynamic_cast<void*>(vbase) == static_cast<void*>(&diamond) ? "whole" : "wrong")
      .print();
}

void probe_typeid() {
  Derived d;
  Base* b = &d;
  Line()
      .put("typeid: int==int ").put(typeid(int) == typeid(int) ? "yes" : "no")
      .put(", *b==Derived ").put(typeid(*b) == typeid(Derived) ? "yes" : "no")
      .put(", *b==Base ").put(typeid(*b) == typeid(Base) ? "yes" : "no")
      .put(", name ").put(typeid(*b).name())
      .put(", const char* ").put(typeid(const char*).name())
      .put(", before ").put(typeid(int).before(typeid(long)) ? "int" : "long")
      .print();
  Line()
      .put("typeid: ").put(typeid(unsigned long long).name()).put(" ").put(typeid(long double*).name()).put(" ")
      .put(typeid(const char16_t*).name()).put(" ").put(typeid(decltype(nullptr)).name()).put(" ")
      .put(typeid(bool).name()).put(" ").put(typeid(void*).name())
      .print();
}

// A forced unwind: the stop function lets every frame's cleanups run and jumps back at the end.
struct UnwindException {
  unsigned long exception_class;
  void (*cleanup)(int, UnwindException*);
  unsigned long private_1;
  unsigned long private_2;
} __attribute__((aligned(16)));
typedef int (*Stop)(int, int, unsigned long, UnwindException*, void*, void*);
#ifdef __USING_SJLJ_EXCEPTIONS__
extern "C" int _Unwind_SjLj_ForcedUnwind(UnwindException*, Stop, void*);
#define FORCED_UNWIND _Unwind_SjLj_ForcedUnwind
#else
extern "C" int _Unwind_ForcedUnwind(UnwindException*, Stop, void*);
#define FORCED_UNWIND _Unwind_ForcedUnwind
#endif

void* gStopBuffer[5];
const int kActionEndOfStack = 16;

int stop(int, int actions, unsigned long, UnwindException*, void*, void*) {
  if ((actions & kActionEndOfStack) != 0) __builtin_longjmp(gStopBuffer, 1);
  return 0;
}

__attribute__((noinline)) void forced(int n) {
  Tracked t(n);
  if (n == 0) {
    static UnwindException e;
    e.exception_class = 0x42424242;  // not C++: handlers do not see it, cleanups do
    FORCED_UNWIND(&e, stop, nullptr);
  }
  if (n > 0) forced(n - 1);
}

__attribute__((noinline)) void forced_from_here() {
  if (__builtin_setjmp(gStopBuffer) == 0) forced(3);
}

void probe_forced() {
  gDestroyed = 0;
  forced_from_here();
  Line().put("forced unwind: ").put(static_cast<long>(gDestroyed)).put(" destructors").print();
}

}  // namespace

int run_probes() {
  gLines = 0;
  probe_int();
  probe_base();
  probe_catch_all_and_rethrow();
  probe_destructor_try();
  probe_nested();
  probe_cleanups();
  probe_pointers();
  probe_standard();
  probe_casts();
  probe_typeid();
  probe_forced();
  return gLines;
}
