#include "boot/kernel/power.h"

#include "boot/kernel/cpu.h"

namespace boot {
namespace {
const uint16_t kDebugExitPort = 0xF4;
void (*gExitHook)(uint8_t) = nullptr;
}  // namespace

void set_machine_exit_hook(void (*hook)(uint8_t)) { gExitHook = hook; }

void machine_exit(uint8_t status) {
  void (*hook)(uint8_t) = gExitHook;
  gExitHook = nullptr;  // a fault inside it comes back here: then it is not called again
  if (hook != nullptr) hook(status);
  outl(kDebugExitPort, status);
  halt_forever();
}

}  // namespace boot
