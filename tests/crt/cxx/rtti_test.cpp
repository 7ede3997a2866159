// The catch matcher and dynamic_cast on the compiler's own type descriptors, each compared with
// the build machine's C++ library on the same descriptors and objects: its __do_catch (what its
// personality asks) and its __dynamic_cast.
#include <cxxabi.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "crt/cxx/cxxabi.h"

namespace {

struct A {
  long a = 1;
  virtual ~A() {}
};
struct B : A {
  long b = 2;
};
struct C {
  long c = 3;
  virtual ~C() {}
};
struct D : B, C {
  long d = 4;
};
struct E : private A {
  long e = 5;
};
struct F1 : A {};
struct F2 : A {};
struct F : F1, F2 {};  // A twice: ambiguous
struct V {
  long v = 6;
  virtual ~V() {}
};
struct VL : virtual V {
  long l = 7;
};
struct VR : virtual V {
  long r = 8;
};
struct VD : VL, VR {
  long vd = 9;
};
struct P : protected C {
  long p = 10;
};
struct G : VD, F {};
struct Empty {};
struct H : Empty {
  virtual ~H() {}
};
enum Colour { kRed };
typedef void Function();
typedef void NoexceptFunction() noexcept;

// Objects thrown by value: the descriptor and the object's address.
struct Thrown {
  const char* name;
  const std::type_info* type;
  void* object;
};

A gA;
B gB;
D gD;
E gE;
F gF;
VD gVD;
P gP;
G gG;
H gH;
int gInt = 42;
const int gConstInt = 43;
long gLong;
Colour gColour;
A* gPointerA = &gA;
B* gPointerB = &gB;
D* gPointerD = &gD;
D* gNullD = nullptr;
VD* gPointerVD = &gVD;
F* gPointerF = &gF;
E* gPointerE = &gE;
int* gPointerInt = &gInt;
const int* gPointerConstInt = &gConstInt;
int** gPointerPointerInt = &gPointerInt;
const int** gPointerPointerConstInt = &gPointerConstInt;
std::nullptr_t gNull = nullptr;
long A::*gMemberA = &A::a;
long B::*gMemberB = &B::b;
void (*gFunction)() = nullptr;
void (*gNoexceptFunction)() noexcept = nullptr;
void (A::*gMemberFunction)() = nullptr;

const Thrown kThrown[] = {
    {"A", &typeid(A), &gA},
    {"B", &typeid(B), &gB},
    {"D", &typeid(D), &gD},
    {"E", &typeid(E), &gE},
    {"F", &typeid(F), &gF},
    {"VD", &typeid(VD), &gVD},
    {"P", &typeid(P), &gP},
    {"G", &typeid(G), &gG},
    {"H", &typeid(H), &gH},
    {"int", &typeid(int), &gInt},
    {"long", &typeid(long), &gLong},
    {"Colour", &typeid(Colour), &gColour},
    {"A*", &typeid(A*), &gPointerA},
    {"B*", &typeid(B*), &gPointerB},
    {"D*", &typeid(D*), &gPointerD},
    {"D* null", &typeid(D*), &gNullD},
    {"VD*", &typeid(VD*), &gPointerVD},
    {"F*", &typeid(F*), &gPointerF},
    {"E*", &typeid(E*), &gPointerE},
    {"int*", &typeid(int*), &gPointerInt},
    {"const int*", &typeid(const int*), &gPointerConstInt},
    {"int**", &typeid(int**), &gPointerPointerInt},
    {"const int**", &typeid(const int**), &gPointerPointerConstInt},
    {"nullptr", &typeid(std::nullptr_t), &gNull},
    {"long A::*", &typeid(long A::*), &gMemberA},
    {"long B::*", &typeid(long B::*), &gMemberB},
    {"void(*)()", &typeid(void (*)()), &gFunction},
    {"void(*)() noexcept", &typeid(void (*)() noexcept), &gNoexceptFunction},
    {"void (A::*)()", &typeid(void (A::*)()), &gMemberFunction},
};

const std::type_info* const kHandlers[] = {
    &typeid(A), &typeid(B), &typeid(C), &typeid(D), &typeid(V), &typeid(VL), &typeid(VR), &typeid(F1),
    &typeid(Empty), &typeid(H), &typeid(int), &typeid(long), &typeid(unsigned), &typeid(Colour),
    &typeid(A*), &typeid(const A*), &typeid(B*), &typeid(C*), &typeid(V*), &typeid(const volatile V*),
    &typeid(F1*), &typeid(void*), &typeid(const void*), &typeid(int*), &typeid(const int*),
    &typeid(volatile int*), &typeid(int**), &typeid(const int**), &typeid(const int* const*),
    &typeid(const int* volatile*), &typeid(void**), &typeid(const void* const*), &typeid(long A::*),
    &typeid(const long A::*), &typeid(long B::*), &typeid(void (*)()), &typeid(void (*)() noexcept),
    &typeid(void (A::*)()), &typeid(Function*), &typeid(NoexceptFunction*), &typeid(std::nullptr_t),
};

// What the build machine's personality asks for a handler: the thrown pointer's value for a
// pointer, else the object's address, then __do_catch.
bool system_catches(const std::type_info* handler, const Thrown& t, void** adjusted) {
  void* object = t.object;
  if (t.type->__is_pointer_p()) object = *static_cast<void**>(object);
  bool caught = handler->__do_catch(t.type, &object, 1);
  *adjusted = object;
  return caught;
}

TEST(CxxCatchMatch, EveryHandlerAgainstEveryThrownTypeAsTheBuildMachine) {
  int caught = 0;
  for (const Thrown& t : kThrown) {
    for (const std::type_info* handler : kHandlers) {
      void* expected = nullptr;
      void* ours = nullptr;
      bool system = system_catches(handler, t, &expected);
      bool mine = bn_catch_matches(handler, t.type, t.object, &ours) != 0;
      EXPECT_EQ(mine, system) << "thrown " << t.name << ", handler " << handler->name();
      if (system && mine) {
        // A member pointer handler gets a pointer to a null value for nullptr: its own copy.
        bool member_null = std::string(t.name) == "nullptr" && !handler->__is_pointer_p();
        if (member_null) EXPECT_EQ(std::memcmp(ours, expected, sizeof(long)), 0) << t.name << " " << handler->name();
        else EXPECT_EQ(ours, expected) << "thrown " << t.name << ", handler " << handler->name();
        caught++;
      }
    }
  }
  EXPECT_GT(caught, 40);
}

TEST(CxxCatchMatch, CatchAllTakesAnything) {
  void* adjusted = nullptr;
  EXPECT_TRUE(bn_catch_matches(nullptr, &typeid(int), &gInt, &adjusted));
  EXPECT_EQ(adjusted, &gInt);
}

// dynamic_cast: objects seen through each of their class subobjects, cast to every class.
struct Seen {
  const char* name;
  const void* sub;  // the subobject the cast starts from
  const std::type_info* static_type;
};

VL gVL;
F1 gF1;

const Seen kSeen[] = {
    {"B as A", static_cast<A*>(&gB), &typeid(A)},
    {"D as A", static_cast<A*>(&gD), &typeid(A)},
    {"D as C", static_cast<C*>(&gD), &typeid(C)},
    {"D as B", static_cast<B*>(&gD), &typeid(B)},
    {"A as A", &gA, &typeid(A)},
    {"VD as V", static_cast<V*>(&gVD), &typeid(V)},
    {"VD as VL", static_cast<VL*>(&gVD), &typeid(VL)},
    {"VD as VR", static_cast<VR*>(&gVD), &typeid(VR)},
    {"VL as V", static_cast<V*>(&gVL), &typeid(V)},
    {"F as F1's A", static_cast<A*>(static_cast<F1*>(&gF)), &typeid(A)},
    {"F as F2's A", static_cast<A*>(static_cast<F2*>(&gF)), &typeid(A)},
    {"F as F1", static_cast<F1*>(&gF), &typeid(F1)},
    {"F1 as A", static_cast<A*>(&gF1), &typeid(A)},
    {"E as A (private)", reinterpret_cast<const A*>(reinterpret_cast<const char*>(&gE) + 0), &typeid(A)},
    {"P as C (protected)", reinterpret_cast<const C*>(&gP), &typeid(C)},
    {"G as V", static_cast<V*>(&gG), &typeid(V)},
    {"G as F1", static_cast<F1*>(&gG), &typeid(F1)},
    {"G as VR", static_cast<VR*>(&gG), &typeid(VR)},
    {"G as F2's A", static_cast<A*>(static_cast<F2*>(&gG)), &typeid(A)},
};

const std::type_info* const kTargets[] = {&typeid(A), &typeid(B), &typeid(C), &typeid(D), &typeid(E), &typeid(F),
                                          &typeid(F1), &typeid(F2), &typeid(V), &typeid(VL), &typeid(VR),
                                          &typeid(VD), &typeid(P), &typeid(G), &typeid(H)};

bool system_upcast(const std::type_info* base, const std::type_info* derived, void** adjusted) {
  *adjusted = nullptr;
  return derived->__do_upcast(static_cast<const abi::__class_type_info*>(base), adjusted);
}

TEST(CxxDynamicCast, EveryCastAsTheBuildMachine) {
  int succeeded = 0;
  for (const Seen& s : kSeen) {
    for (const std::type_info* target : kTargets) {
      // A cast to the static type or one of its bases is no dynamic cast: the compiler does it
      // statically (or refuses it), and never calls the run-time for it.
      void* unused;
      if (*target == *s.static_type || system_upcast(target, s.static_type, &unused)) continue;
      void* expected = abi::__dynamic_cast(s.sub, static_cast<const abi::__class_type_info*>(s.static_type),
                                           static_cast<const abi::__class_type_info*>(target), -1);
      void* ours = bn_dynamic_cast(s.sub, s.static_type, target, -1);
      EXPECT_EQ(ours, expected) << s.name << " to " << target->name();
      if (expected != nullptr) succeeded++;
    }
  }
  EXPECT_GT(succeeded, 20);
  EXPECT_EQ(bn_dynamic_cast(nullptr, &typeid(A), &typeid(B), -1), nullptr);
}

TEST(CxxTypeInfo, EqualityAndOrderByName) {
  EXPECT_TRUE(bn_type_info_equal(&typeid(int), &typeid(int)));
  EXPECT_FALSE(bn_type_info_equal(&typeid(int), &typeid(long)));
  EXPECT_TRUE(bn_type_info_equal(&typeid(D), &typeid(D)));
  const std::type_info* types[] = {&typeid(int), &typeid(long), &typeid(A), &typeid(D*), &typeid(const char*)};
  for (const std::type_info* a : types) {
    for (const std::type_info* b : types) {
      EXPECT_EQ(bn_type_info_before(a, b) != 0, a->before(*b)) << a->name() << " " << b->name();
    }
  }
}

}  // namespace
