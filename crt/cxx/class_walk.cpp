#include "crt/cxx/class_walk.h"

namespace bn {
namespace cxx {

namespace {

const int kMaxClassDepth = 64;

// A virtual base's offset lies in the vtable of the subobject that names it, at the (negative)
// offset its entry gives.
const char* virtual_base_address(const char* address, long vtable_offset) {
  const char* vtable;
  __builtin_memcpy(&vtable, address, sizeof vtable);
  long offset;
  __builtin_memcpy(&offset, vtable + vtable_offset, sizeof offset);
  return address + offset;
}

bool walk(const Subobject& s, SubobjectVisitor visit, void* state, int depth) {
  if (depth > kMaxClassDepth) return false;
  if (!visit(s, state)) return false;
  switch (type_kind(s.type)) {
    case TypeKind::kSingleBaseClass: {
      Subobject base = s;  // a single public non-virtual base at offset 0
      base.type = static_cast<const SingleBaseClass*>(s.type)->base;
      return walk(base, visit, state, depth + 1);
    }
    case TypeKind::kMultipleBaseClass: {
      const MultipleBaseClass* m = static_cast<const MultipleBaseClass*>(s.type);
      for (unsigned i = 0; i < m->base_count; i++) {
        const BaseClassEntry& e = m->bases[i];
        long offset = e.offset_flags >> kBaseOffsetShift;
        Subobject base = s;
        base.type = e.base;
        base.is_public = s.is_public && (e.offset_flags & kBasePublic) != 0;
        if ((e.offset_flags & kBaseVirtual) != 0) {
          base.anchor = e.base;
          base.offset = 0;
          base.address = s.address != nullptr ? virtual_base_address(s.address, offset) : nullptr;
        } else {
          base.offset = s.offset + offset;
          base.address = s.address != nullptr ? s.address + offset : nullptr;
        }
        if (!walk(base, visit, state, depth + 1)) return false;
      }
      return true;
    }
    default: return true;
  }
}

bool note(const Subobject& s, void* state) {
  SubobjectSearch* search = static_cast<SubobjectSearch*>(state);
  if (!same_type(s.type, search->target)) return true;
  if (search->found == 0) {
    search->found = 1;
    search->first = s;
    search->is_public = s.is_public;
  } else if (same_subobject(s, search->first)) {
    search->is_public = search->is_public || s.is_public;
  } else {
    search->found = 2;
    return false;  // ambiguous: nothing more to learn
  }
  return true;
}

}  // namespace

Subobject root_subobject(const TypeDescriptor* whole, const void* object) {
  return Subobject{whole, static_cast<const char*>(object), nullptr, 0, true};
}

void find_subobjects(const Subobject& root, SubobjectSearch* search) { walk(root, note, search, 0); }

bool walk_subobjects(const Subobject& root, SubobjectVisitor visit, void* state) {
  return walk(root, visit, state, 0);
}

}  // namespace cxx
}  // namespace bn
