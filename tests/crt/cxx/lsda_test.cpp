// A function's language-specific data built byte by byte: the call-site table in both forms,
// action chains with catch clauses, a catch-all, cleanups and a throw(...) list,
// and the answers for C++ exceptions of several types, another language's exception and a
// forced unwind.
#include <cstdint>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "crt/cxx/lsda.h"

namespace {

using bn::cxx::ActionResult;
using bn::cxx::CallSite;
using bn::cxx::LsdaTables;
using bn::cxx::TypeDescriptor;

struct A {
  long a = 1;
  virtual ~A() {}
};
struct Pad {
  long pad = 0;
  virtual ~Pad() {}
};
struct B : Pad, A {};

typedef std::vector<uint8_t> Bytes;
const uint64_t kRegion = 0x10000;

void put64(Bytes& b, uint64_t v) {
  for (int i = 0; i < 8; i++) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Call sites (uleb128 start, length, landing pad, action) and actions:
//   [0x10, 0x20) pad 0x100, cleanup only
//   [0x20, 0x30) no landing pad
//   [0x30, 0x40) pad 0x200: catch (int), then catch (A&), then a cleanup
//   [0x40, 0x50) pad 0x300: catch (...)
//   [0x50, 0x60) pad 0x400: the throw list throw(int)
Bytes lsda() {
  Bytes sites = {0x10, 0x10, 0x80, 0x02, 0,  0x20, 0x10, 0, 0,  0x30, 0x10, 0x80, 0x04, 5,
                 0x40, 0x10, 0x80, 0x06, 7,  0x50, 0x10, 0x80, 0x08, 9};
  Bytes actions = {0x00, 0x00,  // 0: cleanup, end
                   0x02, 0x7d,  // 2: catch type 2 (A), then record 0
                   0x01, 0x7d,  // 4: catch type 1 (int), then record 2
                   0x03, 0x00,  // 6: catch type 3 (null: catch (...)), end
                   0x7f, 0x00}; // 8: throw list at offset 0, end
  Bytes types;
  put64(types, 0);  // type 3
  put64(types, reinterpret_cast<uint64_t>(&typeid(A)));
  put64(types, reinterpret_cast<uint64_t>(&typeid(int)));
  Bytes throw_list = {1, 0};  // throw(int)
  Bytes b = {0xff, 0x04};  // landing pads from the function start; type table udata8
  uint64_t to_types = 1 + 1 + sites.size() + actions.size() + types.size();  // from after this field
  b.push_back(static_cast<uint8_t>(to_types));
  b.push_back(0x01);  // call sites in uleb128
  b.push_back(static_cast<uint8_t>(sites.size()));
  for (const Bytes* part : {&sites, &actions, &types, &throw_list}) b.insert(b.end(), part->begin(), part->end());
  return b;
}

struct Case {
  uint64_t pc;
  const std::type_info* thrown;  // null: another language's exception
  bool forced;
  bool found;
  uint64_t landing_pad;
  bool handler;
  bool cleanup;
  int64_t selector;
};

TEST(CxxLsda, CallSitesAndActionsForEachException) {
  const Case cases[] = {
      {0x15, &typeid(int), false, true, 0x100, false, true, 0},
      {0x25, &typeid(int), false, true, 0, false, false, 0},
      {0x35, &typeid(int), false, true, 0x200, true, false, 1},
      {0x35, &typeid(B), false, true, 0x200, true, false, 2},
      {0x35, &typeid(A), false, true, 0x200, true, false, 2},
      {0x35, &typeid(long), false, true, 0x200, false, true, 0},
      {0x35, nullptr, false, true, 0x200, false, true, 0},
      {0x35, &typeid(int), true, true, 0x200, false, true, 0},
      {0x45, &typeid(long), false, true, 0x300, true, false, 3},
      {0x45, nullptr, false, true, 0x300, true, false, 3},
      {0x45, &typeid(int), true, true, 0x300, false, false, 0},
      {0x55, &typeid(int), false, true, 0x400, false, false, 0},
      {0x55, &typeid(long), false, true, 0x400, true, false, -1},
      {0x55, nullptr, false, true, 0x400, true, false, -1},
      {0x05, &typeid(int), false, false, 0, false, false, 0},
      {0x60, &typeid(int), false, false, 0, false, false, 0},
  };
  Bytes data = lsda();
  B b_object;
  A a_object;
  int int_object = 0;
  long long_object = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pc 0x" << std::hex << c.pc << " " << (c.thrown ? c.thrown->name() : "foreign")
                                    << (c.forced ? " forced" : ""));
    LsdaTables t;
    ASSERT_TRUE(bn::cxx::read_lsda(reinterpret_cast<uint64_t>(data.data()), kRegion, &t));
    CallSite site;
    ASSERT_EQ(bn::cxx::find_call_site(t, kRegion + c.pc, &site), c.found);
    if (!c.found) continue;
    EXPECT_EQ(site.landing_pad, c.landing_pad == 0 ? 0 : kRegion + c.landing_pad);
    if (c.landing_pad == 0) continue;
    void* object = c.thrown == &typeid(B) ? static_cast<void*>(&b_object)
                   : c.thrown == &typeid(A) ? static_cast<void*>(&a_object)
                   : c.thrown == &typeid(int) ? static_cast<void*>(&int_object)
                                               : static_cast<void*>(&long_object);
    ActionResult r;
    ASSERT_TRUE(bn::cxx::run_actions(t, site.action, reinterpret_cast<const TypeDescriptor*>(c.thrown),
                                     c.thrown ? object : nullptr, c.forced, &r));
    EXPECT_EQ(r.handler, c.handler);
    EXPECT_EQ(r.cleanup, c.cleanup);
    if (c.handler) EXPECT_EQ(r.selector, c.selector);
    if (c.handler && c.thrown == &typeid(B)) EXPECT_EQ(r.adjusted, static_cast<A*>(&b_object));
  }
}

// The set-jump form: entries in order, the landing pad an index.
TEST(CxxLsda, IndexedCallSites) {
  Bytes data = {0xff, 0xff, 0x01, 6, /* sites */ 0, 0, 1, 3, 2, 0};
  LsdaTables t;
  ASSERT_TRUE(bn::cxx::read_lsda(reinterpret_cast<uint64_t>(data.data()), 0, &t));
  CallSite site;
  ASSERT_TRUE(bn::cxx::find_indexed_call_site(t, 1, &site));
  EXPECT_EQ(site.landing_pad, 1u);
  EXPECT_EQ(site.action, 0u);
  ASSERT_TRUE(bn::cxx::find_indexed_call_site(t, 2, &site));
  EXPECT_EQ(site.landing_pad, 2u);
  EXPECT_EQ(site.action, 3u);
  ASSERT_TRUE(bn::cxx::find_indexed_call_site(t, 3, &site));
  EXPECT_EQ(site.landing_pad, 3u);
  EXPECT_FALSE(bn::cxx::find_indexed_call_site(t, 4, &site));
}

TEST(CxxLsda, BrokenChainsFail) {
  // A record that points at itself; a type index past the type table.
  Bytes looping = {0xff, 0xff, 0x01, 5, 0x00, 0x04, 0x80, 0x02, 1, /* actions */ 0x00, 0x7f};
  Bytes past = {0xff, 0x04, 17, 0x01, 5, 0x00, 0x04, 0x80, 0x02, 1, /* actions */ 0x05, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
  for (const Bytes* data : {&looping, &past}) {
    LsdaTables t;
    ASSERT_TRUE(bn::cxx::read_lsda(reinterpret_cast<uint64_t>(data->data()), 0, &t));
    CallSite site;
    ASSERT_TRUE(bn::cxx::find_call_site(t, 1, &site));
    ActionResult r;
    int thrown = 0;
    EXPECT_FALSE(bn::cxx::run_actions(t, site.action, reinterpret_cast<const TypeDescriptor*>(&typeid(int)), &thrown,
                                      false, &r));
  }
}

}  // namespace
