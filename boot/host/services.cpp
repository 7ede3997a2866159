#include "boot/host/services.h"

#include <string.h>

#include "boot/host/console_reader.h"
#include "boot/host/machine.h"
#include "boot/kernel/serial.h"
#include "runtime/host.h"

namespace boot {
namespace {

// Every slot offered, up to the last one (reallocate).
const uint32_t kTableSize = sizeof(HostServiceTable);
const uint32_t kStateReady = 1;

int file_lookup(const char* name, HostFileInfo* info) { return host_store().lookup(name, info) ? 1 : 0; }
int file_store(const char* name, const void* bytes, uint32_t count) {
  return host_store().store(name, bytes, count) ? 1 : 0;
}
int file_remove(const char* name) { return host_store().remove(name) ? 1 : 0; }

void console_write_line(const char* line) {
  if (line != nullptr) serial_write_text(kCom1, line);
  serial_write_line_end(kCom1);
}

// The flag byte carries nothing this host uses.
int console_read_line(char* buffer, size_t size, const char* prompt, uint8_t) {
  return read_console_line(buffer, size, prompt) ? 1 : 0;
}

void* allocate(uint64_t size) { return host_heap().allocate(size); }

void deallocate(void* p) {
  // There is no result to report a bad address with, so it ends the machine.
  if (!host_heap().release(p)) host_fatal("host: deallocate of an address the allocator never gave out:", reinterpret_cast<uintptr_t>(p));
}

void* reallocate(void* p, uint64_t size) {
  bool valid;
  void* q = host_heap().reallocate(p, size, &valid);
  // host_fatal does not return, so q is handed back only when p was valid.
  if (!valid) host_fatal("host: reallocate of an address the allocator never gave out:", reinterpret_cast<uintptr_t>(p));
  return q;
}

template <typename Fn>
uint32_t slot(Fn* f) {
  // The slots hold 32 bits, so the functions must be linked below 4 GiB; a higher address would be
  // cut.
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(f));
}

}  // namespace

void install_service_table() {
  // Built aside and then copied whole; slots not set here stay 0.
  HostServiceTable t;
  memset(&t, 0, sizeof(t));
  t.magic = BN_HOST_TABLE_MAGIC;
  t.state = kStateReady;
  t.table_size = kTableSize;
  t.file_lookup = slot(file_lookup);
  t.file_store = slot(file_store);
  t.file_remove = slot(file_remove);
  t.console_write_line = slot(console_write_line);
  t.console_read_line = slot(console_read_line);
  t.allocate = slot(allocate);
  t.deallocate = slot(deallocate);
  t.reallocate = slot(reallocate);
  memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(BN_HOST_TABLE_ADDRESS)), &t, sizeof(t));
}

}  // namespace boot
