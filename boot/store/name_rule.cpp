#include "boot/store/name_rule.h"

#include "runtime/bnfs_file.h"

namespace boot {

static_assert(kStoreNameMax == BNFS_NAME_MAX, "a store name is what the library's stream keeps");

const char* store_name_refusal(const char* name) {
  if (name == nullptr || name[0] == '\0') return "the name is empty";
  if (name[0] == '/') return "the name is an absolute path";
  const char* component = name;
  for (const char* p = name;; p++) {
    if (static_cast<size_t>(p - name) > kStoreNameMax) return "the name is longer than 240 bytes";
    if (*p != '/' && *p != '\0') continue;
    const size_t size = static_cast<size_t>(p - component);
    if (size == 0) return *p == '\0' ? "the name ends with '/'" : "the name has an empty component ('//')";
    if (size == 1 && component[0] == '.') return "the name has a '.' component";
    if (size == 2 && component[0] == '.' && component[1] == '.') return "the name has a '..' component";
    if (*p == '\0') return nullptr;
    component = p + 1;
  }
}

const char* store_name_normal(const char* name) {
  if (name == nullptr) return name;
  while (name[0] == '.' && name[1] == '/') name += 2;
  return name;
}

}  // namespace boot
