#include <cstring>

#include "crt/alloc.h"
#include "runtime/host.h"
#include "tests/support/test_support.h"

namespace {

using HostSeamTest = bntest::HostTest;

TEST_F(HostSeamTest, SlotAvailabilityIsTestedOnEveryCall) {
  HostServiceTable& t = host().table();
  EXPECT_NE(bn_host_slot(0x4C), 0u);
  struct Edit {
    const char* name;
    void (*apply)(HostServiceTable&);
  };
  const Edit edits[] = {
      {"wrong magic", [](HostServiceTable& x) { x.magic = 0x12345678; }},
      {"state zero", [](HostServiceTable& x) { x.state = 0; }},
      {"table_size below 12", [](HostServiceTable& x) { x.table_size = 11; }},
      {"table_size ends before the slot", [](HostServiceTable& x) { x.table_size = 0x4F; }},
      {"slot zero", [](HostServiceTable& x) { x.allocate = 0; }},
  };
  for (const Edit& e : edits) {
    HostServiceTable saved = t;
    e.apply(t);
    EXPECT_EQ(bn_host_slot(0x4C), 0u) << e.name;
    EXPECT_EQ(bn_malloc(8), nullptr) << e.name;
    t = saved;
    void* p = bn_malloc(8);  // never cached: available again at once
    EXPECT_NE(p, nullptr) << e.name;
    bn_free(p);
  }
  t.table_size = 0x50;  // exactly covers the allocate slot
  EXPECT_NE(bn_host_slot(0x4C), 0u);
  EXPECT_EQ(bn_host_slot(0x50), 0u);
  // An offset near 2^32: offset + 4 would wrap below table_size and read 4 GiB past the table,
  // where the simulated host's window still has memory: a word planted there must not come back.
  t.table_size = sizeof(HostServiceTable);
  const uint8_t* table_bytes = reinterpret_cast<const uint8_t*>(&t);
  for (uint32_t offset : {0xFFFFFFFCu, 0xFFFFFFFEu}) {
    const uint8_t* beyond = table_bytes + offset;
    ASSERT_LT(beyond + 4, host().memory_base() + bnhost::SimHost::kWindowSize);
    const uint32_t planted = 0x12345678;
    std::memcpy(const_cast<uint8_t*>(beyond), &planted, 4);
    EXPECT_EQ(bn_host_slot(offset), 0u) << offset;
  }
}

TEST_F(HostSeamTest, UnavailableServicesCountAsFailed) {
  host().uninstall();
  HostFileInfo info = {};
  EXPECT_EQ(bn_host_file_lookup("x", &info), 0);
  EXPECT_EQ(bn_host_file_store("x", "a", 1), 0);
  EXPECT_EQ(bn_host_file_remove("x"), 0);
  char buf[8];
  EXPECT_EQ(bn_host_console_read_line(buf, sizeof buf, "", 0), 0);
  bn_host_console_write_line("dropped");
  EXPECT_EQ(bn_host_allocate(1), nullptr);
  const BootMemoryMap* map = bn_host_memory_map();
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(map);
  for (size_t i = 0; i < sizeof(BootMemoryMap); i++) ASSERT_EQ(raw[i], 0) << i;
}

TEST_F(HostSeamTest, HostAddressesAreOffsetsIntoTheWindow) {
  EXPECT_EQ(bn_host_pointer(0x300000), host().memory_base() + 0x300000);
  EXPECT_EQ(bn_host_pointer(0x100000000ull), host().memory_base() + 0x100000000ull);
  EXPECT_EQ(bn_host_memory_map(), &host().memory_map());
}

TEST_F(HostSeamTest, FileServicesReachTheStore) {
  host().put_file("a.txt", {1, 2, 3});
  HostFileInfo info = {};
  ASSERT_NE(bn_host_file_lookup("a.txt", &info), 0);
  EXPECT_EQ(info.size, 3u);
  EXPECT_EQ(std::memcmp(bn_host_pointer(info.address), "\1\2\3", 3), 0);
  EXPECT_NE(bn_host_file_store("b.txt", "xy", 2), 0);
  EXPECT_EQ(*host().file("b.txt"), (std::vector<uint8_t>{'x', 'y'}));
  EXPECT_NE(bn_host_file_remove("a.txt"), 0);
  EXPECT_FALSE(host().has_file("a.txt"));
  host().fail_call(bnhost::Service::Store, 1);
  EXPECT_EQ(bn_host_file_store("c.txt", "z", 1), 0);
  EXPECT_NE(bn_host_file_store("c.txt", "z", 1), 0);
}

TEST_F(HostSeamTest, ConsoleServices) {
  bn_host_console_write_line("hello");
  EXPECT_EQ(host().console_lines(), (std::vector<std::string>{"hello"}));
  host().push_input_line("typed");
  char buf[16];
  ASSERT_NE(bn_host_console_read_line(buf, sizeof buf, "> ", 0), 0);
  EXPECT_STREQ(buf, "typed");
  EXPECT_EQ(host().prompts().back(), "> ");
  EXPECT_EQ(bn_host_console_read_line(buf, sizeof buf, "> ", 0), 0);
}

}  // namespace

namespace {

// A stream opened read-only reads the host's bytes in place, so a file replaced or removed
// meanwhile must leave its old bytes readable.
TEST_F(HostSeamTest, ReplacedFileBytesStayReadable) {
  host().put_file("f", std::vector<uint8_t>(5000, 0xAB));
  HostFileInfo info = {};
  ASSERT_NE(bn_host_file_lookup("f", &info), 0);
  const uint8_t* old = static_cast<const uint8_t*>(bn_host_pointer(info.address));
  ASSERT_NE(bn_host_file_store("f", std::vector<uint8_t>(5000, 0xCD).data(), 5000), 0);
  ASSERT_NE(bn_host_file_store("g", std::vector<uint8_t>(9000, 0xEF).data(), 9000), 0);
  ASSERT_NE(bn_host_file_remove("f"), 0);
  for (int i = 0; i < 5000; i++) ASSERT_EQ(old[i], 0xAB) << i;
}

}  // namespace
