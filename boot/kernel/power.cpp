/*
 * Hands the status to QEMU's exit port, then halts if still running.
 */
#include "boot/kernel/power.h"

#include "boot/kernel/cpu.h"

namespace boot {
namespace {
const uint16_t kDebugExitPort = 0xF4;
}

void machine_exit(uint8_t status) {
  outl(kDebugExitPort, status);
  halt_forever();
}

}  // namespace boot
