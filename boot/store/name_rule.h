// Which names the store takes: a name must be able to become a path inside the output folder
// on the build machine, where the session's files end up. The same rule runs on the boot
// machine (the store, the Lua layer) and on the build machine (packing the input, applying
// the journal), so a name the one side accepts the other can take.
#pragma once
#include <stddef.h>

namespace boot {

// Longest name: the library's stream keeps this many bytes of the name it writes back.
const size_t kStoreNameMax = 240;
// Longest component the build machine's file systems take (NAME_MAX); a store name is shorter
// as a whole, so no component can break it.
const size_t kStoreComponentMax = 255;
static_assert(kStoreNameMax <= kStoreComponentMax, "a component is never longer than its name");

// Null when name is a store name by its spelling alone: relative, no "." or ".." component,
// no empty component, no trailing '/', at most kStoreNameMax bytes. Otherwise why not, as a
// short phrase. (Whether a file and a folder of the store would share it is the store's to
// check.)
const char* store_name_refusal(const char* name);

// The name with every leading "./" dropped: "./x" and "x" are one file.
const char* store_name_normal(const char* name);

}  // namespace boot
