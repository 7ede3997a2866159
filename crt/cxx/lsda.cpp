#include "crt/cxx/lsda.h"

#include "crt/cxx/cxxabi.h"

namespace bn {
namespace cxx {

namespace {
// The action table and the throw(...) lists have no length of their own; a function
// without a type table has cleanups only, and its chains are short. Reads stay within this.
const uint64_t kUnboundedTableLimit = 1 << 16;
// A chain links records by displacement, which may point back: a bound on its length.
const int kMaxActionRecords = 1024;

const TypeDescriptor* type_entry(const LsdaTables& t, uint64_t index, bool* ok) {
  uint64_t size = encoded_size(t.type_encoding);
  if (t.type_base == 0 || size == 0 || index == 0 || index > (t.type_base - t.actions) / size) {
    *ok = false;
    return nullptr;
  }
  uint64_t at = t.type_base - index * size;
  TableReader r(at, at + size);
  PointerBases bases;
  const TypeDescriptor* type = reinterpret_cast<const TypeDescriptor*>(r.encoded(t.type_encoding, bases));
  *ok = r.ok();
  return type;
}

bool catches(const TypeDescriptor* handler, const TypeDescriptor* thrown, void* object, void** adjusted) {
  return bn_catch_matches(handler, thrown, object, adjusted) != 0;
}

// A throw(...) list (filter < 0) holds type indices from the type table's end; it is
// violated when the exception is none of them.
bool violates(const LsdaTables& t, int64_t filter, const TypeDescriptor* thrown, void* object, bool* ok) {
  uint64_t at = t.type_base + static_cast<uint64_t>(-(filter + 1));
  TableReader r(at, t.type_base + kUnboundedTableLimit);
  for (;;) {
    uint64_t index = r.uleb128();
    if (!r.ok()) {
      *ok = false;
      return false;
    }
    if (index == 0) return true;
    const TypeDescriptor* listed = type_entry(t, index, ok);
    void* adjusted;
    if (!*ok) return false;
    if (thrown != nullptr && catches(listed, thrown, object, &adjusted)) return false;
  }
}
}  // namespace

bool read_lsda(uint64_t lsda, uint64_t region_start, LsdaTables* out) {
  *out = LsdaTables();
  TableReader r(lsda, lsda + kUnboundedTableLimit);
  PointerBases bases;
  bases.function = region_start;
  uint8_t landing_encoding = r.u8();
  out->landing_base = landing_encoding == kPeOmit ? region_start : r.encoded(landing_encoding, bases);
  out->type_encoding = r.u8();
  if (out->type_encoding != kPeOmit) {
    uint64_t offset = r.uleb128();
    out->type_base = r.position() + offset;
  }
  out->site_encoding = r.u8();
  uint64_t length = r.uleb128();
  out->sites = r.take(length);
  out->actions = r.position();
  out->actions_end = out->type_base != 0 ? out->type_base : out->actions + kUnboundedTableLimit;
  return r.ok() && out->actions_end >= out->actions;
}

bool find_call_site(const LsdaTables& t, uint64_t pc, CallSite* out) {
  TableReader r = t.sites;
  PointerBases bases;
  while (!r.at_end()) {
    uint64_t start = r.encoded(t.site_encoding, bases);
    uint64_t length = r.encoded(t.site_encoding, bases);
    uint64_t landing = r.encoded(t.site_encoding, bases);
    uint64_t action = r.uleb128();
    if (!r.ok()) return false;
    uint64_t begin = t.landing_base + start;
    if (pc < begin) return false;  // sorted by start
    if (pc < begin + length) {
      out->landing_pad = landing == 0 ? 0 : t.landing_base + landing;
      out->action = action;
      return true;
    }
  }
  return false;
}

bool find_indexed_call_site(const LsdaTables& t, uint64_t index, CallSite* out) {
  TableReader r = t.sites;
  for (uint64_t i = 1; !r.at_end(); i++) {
    uint64_t landing = r.uleb128();
    uint64_t action = r.uleb128();
    if (!r.ok()) return false;
    if (i == index) {
      out->landing_pad = landing + 1;
      out->action = action;
      return true;
    }
  }
  return false;
}

bool run_actions(const LsdaTables& t, uint64_t action, const TypeDescriptor* thrown, void* object, bool forced,
                 ActionResult* out) {
  *out = ActionResult();
  if (action == 0) {
    out->cleanup = true;
    return true;
  }
  TableReader r(t.actions, t.actions_end);
  r.seek(t.actions + action - 1);
  for (int records = 0; records < kMaxActionRecords; records++) {
    int64_t filter = r.sleb128();
    uint64_t next = r.position();
    int64_t displacement = r.sleb128();
    if (!r.ok()) return false;
    bool ok = true;
    if (filter == 0) {
      out->cleanup = true;
    } else if (!forced && filter > 0) {
      const TypeDescriptor* handler = type_entry(t, static_cast<uint64_t>(filter), &ok);
      void* adjusted = object;
      if (ok && (handler == nullptr || (thrown != nullptr && catches(handler, thrown, object, &adjusted)))) {
        out->handler = true;
        out->selector = filter;
        out->adjusted = adjusted;
        return true;
      }
    } else if (!forced && violates(t, filter, thrown, object, &ok)) {
      out->handler = true;
      out->selector = filter;
      out->adjusted = object;
      return true;
    }
    if (!ok) return false;
    if (displacement == 0) return true;
    r.seek(next + static_cast<uint64_t>(displacement));
  }
  return false;
}

}  // namespace cxx
}  // namespace bn
