// dynamic_cast to a class (the ABI's __dynamic_cast; the cast to void* the compiler does
// itself). From the object's vtable: the whole object and its type. Then, as the language
// rules it: a downcast when exactly one object of the target type has the source subobject as
// a base, publicly; else a cross cast when the source subobject is a public base of the whole
// object and the whole object has exactly one base of the target type, public. The hint (the
// target's offset when it is known statically) only saves work and is not needed.
#include "crt/cxx/class_walk.h"
#include "crt/cxx/cxxabi.h"

using namespace bn::cxx;

namespace {

const int kVtableOffsetToTop = -2;
const int kVtableTypeInfo = -1;

struct Source {
  const TypeDescriptor* type;
  const char* address;
};

// Whether the source subobject is within s, and through public bases only.
struct Containment {
  Source source;
  bool found = false;
  bool is_public = false;
};

bool contains(const Subobject& s, void* state) {
  Containment* c = static_cast<Containment*>(state);
  if (s.address == c->source.address && same_type(s.type, c->source.type)) {
    c->found = true;
    c->is_public = c->is_public || s.is_public;
  }
  return true;
}

Containment find_source(const Subobject& within, const Source& source) {
  Containment c;
  c.source = source;
  Subobject root = within;
  root.is_public = true;
  walk_subobjects(root, contains, &c);
  return c;
}

// The downcast: the distinct target objects that contain the source.
struct Downcast {
  const TypeDescriptor* target;
  Source source;
  int found = 0;
  const char* address = nullptr;
  bool is_public = false;
};

bool note_target(const Subobject& s, void* state) {
  Downcast* d = static_cast<Downcast*>(state);
  if (!same_type(s.type, d->target)) return true;
  if (d->found > 0 && s.address == d->address) return true;  // the same object by another path
  Containment c = find_source(s, d->source);
  if (!c.found) return true;
  d->found++;
  d->address = s.address;
  d->is_public = c.is_public;
  return d->found < 2;
}

}  // namespace

extern "C" void* bn_dynamic_cast(const void* object, const void* source_type, const void* target_type, ptrdiff_t) {
  if (object == nullptr) return nullptr;
  const long* vtable;
  __builtin_memcpy(&vtable, object, sizeof vtable);
  const char* whole = static_cast<const char*>(object) + vtable[kVtableOffsetToTop];
  const TypeDescriptor* whole_type = reinterpret_cast<const TypeDescriptor*>(vtable[kVtableTypeInfo]);
  const TypeDescriptor* target = static_cast<const TypeDescriptor*>(target_type);
  Source source{static_cast<const TypeDescriptor*>(source_type), static_cast<const char*>(object)};
  Subobject root = root_subobject(whole_type, whole);

  Downcast down;
  down.target = target;
  down.source = source;
  walk_subobjects(root, note_target, &down);
  if (down.found == 1 && down.is_public) return const_cast<char*>(down.address);
  // More than one: the target is ambiguous for the cross cast too; and a whole object of the
  // target type has no base of that type.
  if (down.found > 1 || same_type(whole_type, target)) return nullptr;

  if (!find_source(root, source).is_public) return nullptr;
  SubobjectSearch search;
  search.target = target;
  find_subobjects(root, &search);
  if (search.found != 1 || !search.is_public) return nullptr;
  return const_cast<char*>(search.first.address);
}
