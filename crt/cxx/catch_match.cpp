// Whether a handler catches an exception: the same type; a public, unambiguous base class of
// a thrown class; for pointers, a conversion to such a base or to void at the first level,
// qualification conversions at every level (adding const or volatile below the first level
// only where every level above is const) and dropping noexcept from a function pointer; a
// thrown nullptr for any pointer or pointer-to-member handler.
#include "crt/cxx/class_walk.h"
#include "crt/cxx/cxxabi.h"
#include "crt/string.h"

namespace bn {
namespace cxx {

namespace {

// The null pointers a thrown nullptr becomes for a pointer-to-member handler, which receives
// the address of its value: a data member's null is -1, a member function's is all zero.
const long kNullDataMember = -1;
const long kNullFunctionMember[2] = {0, 0};

bool is_fundamental(const TypeDescriptor* t, const char* name) {
  return type_kind(t) == TypeKind::kFundamental && bn_strcmp(t->name, name) == 0;
}

// A unique subobject of class base within an object of class derived, reached publicly.
bool public_base(const TypeDescriptor* base, const TypeDescriptor* derived, void* object, void** adjusted) {
  SubobjectSearch search;
  search.target = base;
  find_subobjects(root_subobject(derived, object), &search);
  if (search.found != 1 || !search.is_public) return false;
  *adjusted = const_cast<char*>(search.first.address);
  return true;
}

// handler and thrown are both pointers or both pointers to members; value is the thrown
// pointer (first level only: class and void conversions adjust it). all_const: every level
// of the handler above this one is const.
bool pointer_converts(const PointerType* handler, const PointerType* thrown, void* value, bool first_level,
                      bool all_const, void** adjusted) {
  unsigned handler_cv = handler->flags & kPointerQualifiers, thrown_cv = thrown->flags & kPointerQualifiers;
  if ((thrown_cv & ~handler_cv) != 0) return false;  // a qualifier would be dropped
  if (handler_cv != thrown_cv && !all_const) return false;
  if ((handler->flags & kPointerNoexcept) != 0 && (thrown->flags & kPointerNoexcept) == 0) return false;
  *adjusted = value;
  const TypeDescriptor* h = handler->pointee;
  const TypeDescriptor* t = thrown->pointee;
  if (same_type(h, t)) return true;
  TypeKind hk = type_kind(h), tk = type_kind(t);
  if (first_level) {
    if (is_fundamental(h, "v")) return tk != TypeKind::kFunction;
    if (is_class(hk) && is_class(tk)) return public_base(h, t, value, adjusted);
  }
  // Deeper levels convert qualifiers only; the handler still receives the thrown value.
  all_const = all_const && (handler_cv & kPointerConst) != 0;
  void* deeper;
  if (hk == TypeKind::kPointer && tk == TypeKind::kPointer) {
    return pointer_converts(static_cast<const PointerType*>(h), static_cast<const PointerType*>(t), nullptr, false,
                            all_const, &deeper);
  }
  if (hk == TypeKind::kMemberPointer && tk == TypeKind::kMemberPointer) {
    const MemberPointerType* hm = static_cast<const MemberPointerType*>(h);
    const MemberPointerType* tm = static_cast<const MemberPointerType*>(t);
    return same_type(hm->context, tm->context) && pointer_converts(hm, tm, nullptr, false, all_const, &deeper);
  }
  return false;
}

}  // namespace

}  // namespace cxx
}  // namespace bn

using namespace bn::cxx;

// A handler for a pointer receives the pointer itself; any other handler the object's address.
extern "C" int bn_catch_matches(const void* catch_type, const void* thrown_type, void* thrown_object,
                                void** adjusted) {
  const TypeDescriptor* h = static_cast<const TypeDescriptor*>(catch_type);
  const TypeDescriptor* t = static_cast<const TypeDescriptor*>(thrown_type);
  *adjusted = thrown_object;
  if (h == nullptr) return 1;  // catch (...)
  TypeKind hk = type_kind(h), tk = type_kind(t);
  void* value = thrown_object;
  if (tk == TypeKind::kPointer) __builtin_memcpy(&value, thrown_object, sizeof value);
  if (same_type(h, t)) {
    *adjusted = value;
    return 1;
  }
  if (is_class(hk) && is_class(tk)) return public_base(h, t, thrown_object, adjusted);
  if (hk == TypeKind::kPointer && tk == TypeKind::kPointer) {
    return pointer_converts(static_cast<const PointerType*>(h), static_cast<const PointerType*>(t), value, true, true,
                            adjusted);
  }
  if (hk == TypeKind::kMemberPointer && tk == TypeKind::kMemberPointer) {
    const MemberPointerType* hm = static_cast<const MemberPointerType*>(h);
    const MemberPointerType* tm = static_cast<const MemberPointerType*>(t);
    if (!same_type(hm->context, tm->context) || !pointer_converts(hm, tm, nullptr, false, true, adjusted)) return 0;
    *adjusted = thrown_object;
    return 1;
  }
  if (is_fundamental(t, "Dn")) {
    if (hk == TypeKind::kPointer) {
      *adjusted = nullptr;
      return 1;
    }
    if (hk == TypeKind::kMemberPointer) {
      bool function = type_kind(static_cast<const PointerType*>(h)->pointee) == TypeKind::kFunction;
      *adjusted = const_cast<void*>(function ? static_cast<const void*>(kNullFunctionMember)
                                             : static_cast<const void*>(&kNullDataMember));
      return 1;
    }
  }
  return 0;
}
