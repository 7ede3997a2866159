/*
 * Recognises a machine stopped for good by comparing the interrupted RIP of one NMI with that of
 * the next.
 */
#include "boot/kernel/watchdog.h"

#include "boot/kernel/cpu.h"

namespace boot {
namespace {

const uint16_t kWatchdogStart = 0x443;
const uint8_t kTwoSeconds = 14;  // the ib700's timeout table: 30 - 2 * value seconds
const uint8_t kCli = 0xFA, kHlt = 0xF4;

uint64_t gLastHaltedRip = 0;

}  // namespace

void watchdog_kick() { outb(kWatchdogStart, kTwoSeconds); }

bool watchdog_sees_halt(uint64_t rip) {
  const uint8_t* code = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(rip));
  // The saved RIP points past hlt, so the pair lies just before it; the bound keeps the reads from
  // wrapping below address 0.
  const bool after_halt = rip >= 2 && code[-2] == kCli && code[-1] == kHlt;
  if (!after_halt) {
    gLastHaltedRip = 0;
    return false;
  }
  const bool again = gLastHaltedRip == rip;
  gLastHaltedRip = rip;
  return again;
}

}  // namespace boot
