#include "boot/kernel/interrupts.h"

#include "boot/kernel/cpu.h"

// Read by the entry stubs (irq.S).
extern "C" {
uint64_t irq_vector_state_size = 0;
uint8_t irq_use_xsave = 0;
uint64_t irq_xsave_mask = 0;
}

namespace boot {
namespace {

const uint16_t kMasterCommand = 0x20, kMasterData = 0x21;
const uint16_t kSlaveCommand = 0xA0, kSlaveData = 0xA1;
const uint8_t kInitWithIcw4 = 0x11;
const uint8_t kIcw4Mode8086 = 0x01;
const uint8_t kSlaveOnLine2 = 0x04, kSlaveIdentity = 2;
const uint8_t kEndOfInterrupt = 0x20;
const uint8_t kReadInService = 0x0B;
const int kSlaveFirstLine = 8;
const int kSpuriousMaster = 7, kSpuriousSlave = 15;

const uint16_t kPitChannel0 = 0x40, kPitCommand = 0x43;
const uint8_t kPitChannel0RateGenerator = 0x34;  // channel 0, low then high byte, mode 2
const uint32_t kPitHz = 1193182;

const uint64_t kFxsaveSize = 512;
const uint64_t kXsaveHeaderSize = 64;
const uint64_t kCr4OsXsave = 1u << 18;

IrqHandler gHandlers[kIrqLines];
uint16_t gMask = 0xFFFF;

void write_mask() {
  outb(kMasterData, static_cast<uint8_t>(gMask));
  outb(kSlaveData, static_cast<uint8_t>(gMask >> 8));
}

uint8_t in_service(uint16_t command) {
  outb(command, kReadInService);
  return inb(command);
}

void find_vector_state() {
  uint64_t cr4;
  __asm__ volatile("mov %%cr4, %0" : "=r"(cr4));
  if ((cr4 & kCr4OsXsave) == 0) {
    irq_vector_state_size = kFxsaveSize;
    return;
  }
  uint32_t low, high, a, b, c, d;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  // CPUID leaf 0xD, subleaf 0: EBX is the save area's size for the parts XCR0 enables.
  __asm__ volatile("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(0xD), "c"(0));
  irq_xsave_mask = static_cast<uint64_t>(high) << 32 | low;
  irq_vector_state_size = b > kFxsaveSize + kXsaveHeaderSize ? b : kFxsaveSize + kXsaveHeaderSize;
  irq_use_xsave = 1;
}

}  // namespace

void interrupts_init() {
  outb(kMasterCommand, kInitWithIcw4);
  outb(kSlaveCommand, kInitWithIcw4);
  outb(kMasterData, kIrqVectorBase);
  outb(kSlaveData, kIrqVectorBase + kSlaveFirstLine);
  outb(kMasterData, kSlaveOnLine2);
  outb(kSlaveData, kSlaveIdentity);
  outb(kMasterData, kIcw4Mode8086);
  outb(kSlaveData, kIcw4Mode8086);
  gMask = 0xFFFF;
  write_mask();
  find_vector_state();
}

void irq_set_handler(int line, IrqHandler handler) {
  if (line < 0 || line >= kIrqLines) return;
  gHandlers[line] = handler;
  gMask = static_cast<uint16_t>(gMask & ~(1u << line));
  if (line >= kSlaveFirstLine) gMask = static_cast<uint16_t>(gMask & ~(1u << 2));  // the cascade
  write_mask();
}

void timer_start(uint32_t hz) {
  const uint32_t divisor = kPitHz / hz;
  outb(kPitCommand, kPitChannel0RateGenerator);
  outb(kPitChannel0, static_cast<uint8_t>(divisor));
  outb(kPitChannel0, static_cast<uint8_t>(divisor >> 8));
}

}  // namespace boot

// Called by irq_common with interrupts disabled, the interrupted code's state saved.
extern "C" void irq_dispatch(uint64_t line) {
  using namespace boot;
  // A line that drops before the controller answers shows as its lowest-priority line with
  // no bit in service: nothing to handle and, on the master, nothing to acknowledge.
  if (line == kSpuriousMaster && (in_service(kMasterCommand) & 0x80) == 0) return;
  if (line == kSpuriousSlave && (in_service(kSlaveCommand) & 0x80) == 0) {
    outb(kMasterCommand, kEndOfInterrupt);
    return;
  }
  if (line < kIrqLines && gHandlers[line] != nullptr) gHandlers[line]();
  if (line >= kSlaveFirstLine) outb(kSlaveCommand, kEndOfInterrupt);
  outb(kMasterCommand, kEndOfInterrupt);
}
