// From the loader's hand-over to the session and back out: the serial ports and the trap
// table first (so anything that goes wrong later is seen), the console's input interrupts
// (so nothing typed from then on is lost), then the memory plan, the store loaded from the
// boot module, the journal the session's files leave through, the service table and the
// memory map, then the session.
#include <stdint.h>
#include <string.h>

#include "boot/host/console_input.h"
#include "boot/host/journal_device.h"
#include "boot/host/machine.h"
#include "boot/host/memory_plan.h"
#include "boot/host/multiboot.h"
#include "boot/host/screen.h"
#include "boot/host/services.h"
#include "boot/kernel/power.h"
#include "boot/kernel/rtc.h"
#include "boot/kernel/serial.h"
#include "boot/kernel/traps.h"

extern "C" void (*__init_array_start[])(void);
extern "C" void (*__init_array_end[])(void);

namespace boot {
namespace {

BootInfo gBootInfo;
MemoryPlan gPlan;
Options gOptions;
Allocator gHeap;
Allocator gStoreMemory;
Journal gJournal;
Store gStore;

[[noreturn]] void boot_failed(const char* reason) {
  serial_write_text(kCom1, "boot failed: ");
  serial_write_text(kCom1, reason);
  serial_write_line_end(kCom1);
  machine_exit(kStatusBootFailed);
}

void run_constructors() {
  // set_up fills the globals above, so this has to come before it: a constructor run afterwards
  // could reset what it had stored.
  for (void (**f)(void) = __init_array_start; f != __init_array_end; f++) (*f)();
}

void say(const char* line) {
  serial_write_text(kCom1, line);
  serial_write_line_end(kCom1);
}

// The build machine reads how the machine stopped from the journal.
void end_journal(uint8_t status) { gJournal.end(status); }

void open_journal() {
  const char* reason = "";
  switch (open_journal_device(gBootInfo.ram, &gJournal, &reason)) {
    case JournalDevice::Missing:
      say("store: no journal device; the files of this session stay inside the machine");
      break;
    case JournalDevice::Unusable:
      boot_failed(reason);
    case JournalDevice::Ready:
      set_machine_exit_hook(end_journal);
      break;
  }
}

void set_up(uint32_t magic, uint32_t info) {
  const char* reason = "";
  if (!read_boot_info(magic, info, &gBootInfo, &reason)) boot_failed(reason);
  if (!gOptions.parse(gBootInfo.command_line)) boot_failed("the command line is not a list of key=value words");
  bool sizes_ok = true;
  const uint64_t store_size = gOptions.size("store", 0, &sizes_ok);
  const uint64_t heap_size = gOptions.size("heap", 0, &sizes_ok);
  if (!sizes_ok) boot_failed("store= and heap= take sizes such as 512K, 64M or 1G");
  const char* console = gOptions.get("console");
  serial_use_lf_line_ends(console != nullptr && strcmp(console, "lf") == 0);
  if (!plan_memory(gBootInfo, store_size, heap_size, &gPlan, &reason)) boot_failed(reason);
  if (!gHeap.init(gPlan.heap) || !gStoreMemory.init(gPlan.store)) boot_failed("the memory is in too many pieces");
  open_journal();
  gStore.init(&gStoreMemory, &gJournal, rtc_unix_time);
  if (!gStore.load_pack(gBootInfo.pack, &reason)) boot_failed(reason);
  write_memory_map(gPlan);
  install_service_table();
  if (!screen_start(gOptions, &reason)) {
    serial_write_text(kCom1, "screen: ");
    serial_write_text(kCom1, reason);
    serial_write_text(kCom1, "\r\n");
  }
}

}  // namespace

Store& host_store() { return gStore; }
Allocator& host_heap() { return gHeap; }
const Options& host_options() { return gOptions; }
const ByteView& host_arguments() { return gBootInfo.arguments; }

void host_shutdown(int status) {
  screen_hand_over(gOptions);
  const bool own = status >= 0 && status < kStatusFirstMachine;
  machine_exit(static_cast<uint8_t>(own ? status : kStatusError));
}

void host_fatal(const char* message, uint64_t value) {
  serial_write_line_end(kCom1);
  serial_write_text(kCom1, message);
  serial_write_text(kCom1, " ");
  serial_write_hex(kCom1, value);
  serial_write_line_end(kCom1);
  machine_exit(kStatusFault);
}

}  // namespace boot

extern "C" [[noreturn]] void kernel_main(uint32_t magic, uint32_t info) {
  using namespace boot;
  serial_init_console(kCom1);
  traps_install();
  console_input_start();
  run_constructors();
  set_up(magic, info);
  host_shutdown(boot_session());
}
