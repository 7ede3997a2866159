// QEMU's standard VGA in its Bochs display mode: resolution and depth set through the
// display interface's index and data ports (0x1CE, 0x1CF), the linear framebuffer at the VGA
// device's (PCI 1234:1111) first BAR.
#pragma once
#include <stdint.h>

namespace boot {

struct LinearFramebuffer {
  uint8_t* pixels;
  uint64_t size;
  uint32_t width, height;
  uint64_t pitch;  // 32 bits a pixel, blue first in memory (xrgb8888)
};

// The largest mode asked for: what the display's default 16 MiB of video memory holds at 32 bits.
const uint32_t kDisplayMaxWidth = 4096, kDisplayMaxHeight = 4096;
const uint64_t kDisplayMemory = uint64_t(16) << 20;

// Sets width x height at 32 bits with the linear framebuffer; false (nothing changed) when
// there is no such display, the size is out of its range, or it does not take the mode.
bool bochs_display_start(uint32_t width, uint32_t height, LinearFramebuffer* out);

}  // namespace boot
