// The kind of a type descriptor, by the vtable it points into: the ABI's vtables of the
// __cxxabiv1 classes. In the freestanding archive they are the run-time's own
// (crt/freestanding/type_info.cpp); in the hosted build, those of the build machine's C++
// library, whose descriptors the hosted tests hand in.
#include "crt/cxx/type_descriptors.h"

#include "crt/string.h"

extern "C" {
extern const char kVtableFundamental[] __asm__("_ZTVN10__cxxabiv123__fundamental_type_infoE");
extern const char kVtableArray[] __asm__("_ZTVN10__cxxabiv117__array_type_infoE");
extern const char kVtableFunction[] __asm__("_ZTVN10__cxxabiv120__function_type_infoE");
extern const char kVtableEnum[] __asm__("_ZTVN10__cxxabiv116__enum_type_infoE");
extern const char kVtableClass[] __asm__("_ZTVN10__cxxabiv117__class_type_infoE");
extern const char kVtableSingleBase[] __asm__("_ZTVN10__cxxabiv120__si_class_type_infoE");
extern const char kVtableMultipleBase[] __asm__("_ZTVN10__cxxabiv121__vmi_class_type_infoE");
extern const char kVtablePointer[] __asm__("_ZTVN10__cxxabiv119__pointer_type_infoE");
extern const char kVtableMemberPointer[] __asm__("_ZTVN10__cxxabiv129__pointer_to_member_type_infoE");
}

namespace bn {
namespace cxx {

namespace {
struct KindEntry {
  const char* vtable;
  TypeKind kind;
};
const KindEntry kKinds[] = {
    {kVtableClass, TypeKind::kClass},
    {kVtableSingleBase, TypeKind::kSingleBaseClass},
    {kVtableMultipleBase, TypeKind::kMultipleBaseClass},
    {kVtablePointer, TypeKind::kPointer},
    {kVtableFundamental, TypeKind::kFundamental},
    {kVtableMemberPointer, TypeKind::kMemberPointer},
    {kVtableFunction, TypeKind::kFunction},
    {kVtableEnum, TypeKind::kEnum},
    {kVtableArray, TypeKind::kArray},
};
}  // namespace

TypeKind type_kind(const TypeDescriptor* type) {
  const char* vtable = static_cast<const char*>(type->vtable);
  for (const KindEntry& k : kKinds) {
    if (vtable == k.vtable + kVtableAddressPoint) return k.kind;
  }
  return TypeKind::kUnknown;
}

bool same_type(const TypeDescriptor* a, const TypeDescriptor* b) {
  if (a == b || a->name == b->name) return true;
  return a->name[0] != '*' && b->name[0] != '*' && bn_strcmp(a->name, b->name) == 0;
}

}  // namespace cxx
}  // namespace bn

using bn::cxx::TypeDescriptor;

extern "C" int bn_type_info_equal(const void* a, const void* b) {
  return bn::cxx::same_type(static_cast<const TypeDescriptor*>(a), static_cast<const TypeDescriptor*>(b));
}

// By name, as equality is; local names ('*') by address when both are.
extern "C" int bn_type_info_before(const void* a, const void* b) {
  const char* x = static_cast<const TypeDescriptor*>(a)->name;
  const char* y = static_cast<const TypeDescriptor*>(b)->name;
  if (x[0] != '*' || y[0] != '*') return bn_strcmp(x, y) < 0;
  return x < y;
}
