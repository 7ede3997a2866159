#include "boot/kernel/traps.h"

#include <stdint.h>

#include "boot/kernel/interrupts.h"
#include "boot/kernel/layout.h"
#include "boot/kernel/power.h"
#include "boot/kernel/serial.h"
#include "boot/kernel/watchdog.h"

extern "C" const uint64_t trap_entries[32];
extern "C" const uint64_t irq_entries[16];
extern "C" void nmi_entry();
extern "C" uint64_t boot_gdt_tss[2];

namespace boot {

// The registers as trap_common leaves them on the stack, lowest address first.
struct TrapFrame {
  // The order must match how the entry code saves the registers; a field moved here alone would
  // shift what the report prints.
  uint64_t r15, r14, r13, r12, r11, r10, r9, r8, rbp, rdi, rsi, rdx, rcx, rbx, rax;
  uint64_t vector, error_code;
  uint64_t rip, cs, rflags, rsp, ss;
};

// As nmi_entry leaves them: no vector, no error code.
struct NmiFrame {
  uint64_t r15, r14, r13, r12, r11, r10, r9, r8, rbp, rdi, rsi, rdx, rcx, rbx, rax;
  uint64_t rip, cs, rflags, rsp, ss;
};

namespace {

struct __attribute__((packed)) TaskState {
  uint32_t reserved0;
  uint64_t rsp[3];
  uint64_t reserved1;
  uint64_t ist[7];
  uint64_t reserved2;
  uint16_t reserved3;
  uint16_t io_map_base;
};
static_assert(sizeof(TaskState) == 104, "64-bit TSS");

struct __attribute__((packed)) GateDescriptor {
  uint16_t offset_low;
  uint16_t selector;
  uint8_t ist;
  uint8_t type;
  uint16_t offset_mid;
  uint32_t offset_high;
  uint32_t reserved;
};
static_assert(sizeof(GateDescriptor) == 16, "64-bit gate");

struct __attribute__((packed)) TablePointer {
  uint16_t limit;
  uint64_t base;
};

const uint8_t kInterruptGate = 0x8E;  // present, ring 0, 64-bit interrupt gate
const uint8_t kTssAvailable = 0x89;   // present, 64-bit TSS
const int kTrapStackIndex = 1;        // IST1
const int kNmiStackIndex = 2;         // IST2: an NMI may come while a trap is being reported
const int kIrqStackIndex = 3;         // IST3: a stack of its own, whatever the interrupted code left on its stack
const int kNmiVector = 2;

const char* const kTrapNames[32] = {
    "divide error", "debug", "non-maskable interrupt", "breakpoint", "overflow", "bound range",
    "invalid opcode", "device not available", "double fault", "coprocessor segment overrun",
    "invalid TSS", "segment not present", "stack fault", "general protection", "page fault",
    "reserved", "x87 floating point", "alignment check", "machine check", "SIMD floating point",
    "virtualization", "control protection", "reserved", "reserved", "reserved", "reserved",
    "reserved", "reserved", "hypervisor injection", "VMM communication", "security", "reserved"};

alignas(16) uint8_t gTrapStack[BOOT_TRAP_STACK_SIZE];
alignas(16) uint8_t gNmiStack[BOOT_TRAP_STACK_SIZE];
alignas(64) uint8_t gIrqStack[BOOT_IRQ_STACK_SIZE];
TaskState gTaskState;
GateDescriptor gIdt[256];

void install_tss() {
  gTaskState.ist[kTrapStackIndex - 1] = reinterpret_cast<uint64_t>(gTrapStack + sizeof(gTrapStack));
  gTaskState.ist[kNmiStackIndex - 1] = reinterpret_cast<uint64_t>(gNmiStack + sizeof(gNmiStack));
  gTaskState.ist[kIrqStackIndex - 1] = reinterpret_cast<uint64_t>(gIrqStack + sizeof(gIrqStack));
  gTaskState.io_map_base = sizeof(TaskState);
  const uint64_t base = reinterpret_cast<uint64_t>(&gTaskState);
  const uint64_t limit = sizeof(TaskState) - 1;
  boot_gdt_tss[0] = (limit & 0xFFFF) | ((base & 0xFFFFFF) << 16) | (static_cast<uint64_t>(kTssAvailable) << 40) |
                    (((limit >> 16) & 0xF) << 48) | (((base >> 24) & 0xFF) << 56);
  boot_gdt_tss[1] = base >> 32;
  __asm__ volatile("ltr %0" : : "r"(static_cast<uint16_t>(BOOT_TSS_SELECTOR)));
}

void set_gate(int vector, uint64_t handler, int stack) {
  GateDescriptor& g = gIdt[vector];
  g.offset_low = static_cast<uint16_t>(handler);
  g.selector = BOOT_CODE_SELECTOR;
  g.ist = static_cast<uint8_t>(stack);
  g.type = kInterruptGate;
  g.offset_mid = static_cast<uint16_t>(handler >> 16);
  g.offset_high = static_cast<uint32_t>(handler >> 32);
}

void install_idt() {
  for (int v = 0; v < 32; v++) set_gate(v, trap_entries[v], kTrapStackIndex);
  set_gate(kNmiVector, reinterpret_cast<uint64_t>(nmi_entry), kNmiStackIndex);
  for (int line = 0; line < kIrqLines; line++) set_gate(kIrqVectorBase + line, irq_entries[line], kIrqStackIndex);
  TablePointer p = {sizeof(gIdt) - 1, reinterpret_cast<uint64_t>(gIdt)};
  __asm__ volatile("lidt %0" : : "m"(p));
}

void write_field(const char* label, uint64_t value) {
  serial_write_text(kCom1, label);
  serial_write_hex(kCom1, value);
}

}  // namespace

void traps_install() {
  install_tss();
  install_idt();
  watchdog_kick();
}

}  // namespace boot

// Called by trap_common on the exceptions' stack. Uses the serial port directly: whatever
// faulted may have left the rest of the machine in no state to be trusted.
extern "C" [[noreturn]] void trap_report(const boot::TrapFrame* frame) {
  using namespace boot;
  uint64_t cr2;
  __asm__ volatile("mov %%cr2, %0" : "=r"(cr2));
  const uint64_t v = frame->vector < 32 ? frame->vector : 31;
  serial_write_line_end(kCom1);
  serial_write_text(kCom1, "machine fault: ");
  serial_write_text(kCom1, kTrapNames[v]);
  serial_write_text(kCom1, " (vector ");
  serial_write_decimal(kCom1, frame->vector);
  write_field("), error code ", frame->error_code);
  write_field(", rip ", frame->rip);
  write_field(", cr2 ", cr2);
  write_field(", rsp ", frame->rsp);
  serial_write_line_end(kCom1);
  machine_exit(kStatusFault);
}

extern "C" void nmi_handler(const boot::NmiFrame* frame) {
  using namespace boot;
  if (watchdog_sees_halt(frame->rip)) {
    serial_write_line_end(kCom1);
    serial_write_text(kCom1, "system halted: the library stopped the machine (abort)");
    write_field(" at rip ", frame->rip);
    serial_write_line_end(kCom1);
    machine_exit(kStatusHalted);
  }
  watchdog_kick();
}
