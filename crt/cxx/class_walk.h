// The base-class subobjects of a class object, from its type descriptor: the searches behind
// catch matching (a handler for a base class) and dynamic_cast.
#pragma once
#include "crt/cxx/type_descriptors.h"

namespace bn {
namespace cxx {

// One subobject as the walk reaches it. It is named without reading memory by the nearest
// virtual base on its path (or the whole object) and its offset from there, so two paths to
// one subobject (through a shared virtual base) give one name; its address is known when the
// walk has an object (a null object walks the types only).
struct Subobject {
  const TypeDescriptor* type;
  const char* address;
  const TypeDescriptor* anchor;
  long offset;
  bool is_public;  // reached through public bases only
};

inline bool same_subobject(const Subobject& a, const Subobject& b) {
  return a.anchor == b.anchor && a.offset == b.offset && same_type(a.type, b.type);
}

// What a search for the subobjects of one type found: none, one (with whether some path to it
// is public), or several distinct ones (ambiguous).
struct SubobjectSearch {
  const TypeDescriptor* target;
  int found = 0;  // 0, 1 or 2 for "more than one"
  bool is_public = false;
  Subobject first = {};
};

// The root is the whole object of type whole at object (may be null).
Subobject root_subobject(const TypeDescriptor* whole, const void* object);
void find_subobjects(const Subobject& root, SubobjectSearch* search);

// Calls visit for every subobject of root (root too; a shared virtual base once per path);
// visit answers false to stop the walk. False when the walk was stopped or the hierarchy is
// deeper than any real one (a broken descriptor).
typedef bool (*SubobjectVisitor)(const Subobject& s, void* state);
bool walk_subobjects(const Subobject& root, SubobjectVisitor visit, void* state);

}  // namespace cxx
}  // namespace bn
