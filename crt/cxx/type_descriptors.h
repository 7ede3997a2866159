// The ABI's type descriptors (std::type_info and the __cxxabiv1 classes derived from it) as the
// compiler lays them out: a vtable pointer, the mangled name, then per kind the fields below.
// The run-time reads them through these views and tells the kinds apart by their vtables.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace bn {
namespace cxx {

struct TypeDescriptor {
  const void* vtable;
  const char* name;
};

struct SingleBaseClass : TypeDescriptor {  // __si_class_type_info
  const TypeDescriptor* base;
};

struct BaseClassEntry {
  const TypeDescriptor* base;
  long offset_flags;  // offset (or vtable offset of a virtual base's offset) << 8 | flags
};
const long kBaseVirtual = 0x1;
const long kBasePublic = 0x2;
const int kBaseOffsetShift = 8;

struct MultipleBaseClass : TypeDescriptor {  // __vmi_class_type_info
  unsigned int flags;
  unsigned int base_count;
  BaseClassEntry bases[1];  // base_count entries
};

struct PointerType : TypeDescriptor {  // __pbase_type_info: __pointer_type_info and the member form
  unsigned int flags;
  const TypeDescriptor* pointee;
};
const unsigned kPointerConst = 0x1;
const unsigned kPointerVolatile = 0x2;
const unsigned kPointerRestrict = 0x4;
const unsigned kPointerIncomplete = 0x8;
const unsigned kPointerIncompleteClass = 0x10;
const unsigned kPointerTransactionSafe = 0x20;
const unsigned kPointerNoexcept = 0x40;
const unsigned kPointerQualifiers = kPointerConst | kPointerVolatile | kPointerRestrict;

struct MemberPointerType : PointerType {  // __pointer_to_member_type_info
  const TypeDescriptor* context;
};

enum class TypeKind {
  kUnknown,
  kFundamental,
  kArray,
  kFunction,
  kEnum,
  kClass,
  kSingleBaseClass,
  kMultipleBaseClass,
  kPointer,
  kMemberPointer,
};

TypeKind type_kind(const TypeDescriptor* type);
inline bool is_class(TypeKind k) {
  return k == TypeKind::kClass || k == TypeKind::kSingleBaseClass || k == TypeKind::kMultipleBaseClass;
}
// The same type: the same descriptor, or (copies in several objects) the same name. A name
// that starts with '*' is local to its object and compares by address only.
bool same_type(const TypeDescriptor* a, const TypeDescriptor* b);

// The vtable a descriptor of a kind points into: two words past the vtable's start.
const uint64_t kVtableAddressPoint = 2 * sizeof(void*);

}  // namespace cxx
}  // namespace bn
