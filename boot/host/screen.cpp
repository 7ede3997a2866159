#include "boot/host/screen.h"

#include "boot/kernel/bochs_display.h"
#include "boot/kernel/serial.h"

namespace boot {
namespace {

const uint16_t kCom3 = 0x3E8;
const uint32_t kDefaultWidth = 1024, kDefaultHeight = 768;
// Polls of COM3 before the kernel goes on without an answer: each is a port read, a
// microsecond or so under TCG, so about half a minute.
const uint64_t kHandOverPolls = uint64_t(30) << 20;

bn::draw::Surface gScreen;
bool gHaveScreen = false;

// "WxH" with both in range; false otherwise.
bool parse_mode(const char* text, uint32_t* width, uint32_t* height) {
  uint64_t v[2] = {0, 0};
  int part = 0;
  for (const char* p = text; *p != '\0'; p++) {
    if (*p == 'x' && part == 0 && p != text) {
      part = 1;
    } else if (*p >= '0' && *p <= '9' && v[part] < 100000) {
      v[part] = v[part] * 10 + uint64_t(*p - '0');
    } else {
      return false;
    }
  }
  if (part != 1 || v[0] == 0 || v[1] == 0 || v[0] > kDisplayMaxWidth || v[1] > kDisplayMaxHeight) return false;
  *width = uint32_t(v[0]);
  *height = uint32_t(v[1]);
  return true;
}

}  // namespace

bool screen_start(const Options& options, const char** reason) {
  const char* mode = options.get("screen");
  uint32_t width = kDefaultWidth, height = kDefaultHeight;
  if (mode != nullptr && mode[0] == 'n' && mode[1] == 'o' && mode[2] == 'n' && mode[3] == 'e' && mode[4] == '\0') {
    return true;
  }
  if (mode != nullptr && !parse_mode(mode, &width, &height)) {
    *reason = "screen= takes a size such as 1024x768 (at most 4096x4096, 16 MiB at 32 bits)";
    return false;
  }
  LinearFramebuffer fb;
  if (!bochs_display_start(width, height, &fb)) {
    *reason = "no standard VGA display (PCI 1234:1111) takes that mode";
    return false;
  }
  gScreen = {fb.pixels, fb.size, fb.width, fb.height, fb.pitch, bn::draw::PixelFormat::xrgb8888};
  gHaveScreen = bn::draw::clear(gScreen, {0, 0, fb.width, fb.height}, {0, 0, 0});
  return gHaveScreen;
}

const bn::draw::Surface* host_screen() { return gHaveScreen ? &gScreen : nullptr; }

void screen_hand_over(const Options& options) {
  const char* wanted = options.get("screenshot");
  if (wanted == nullptr || wanted[0] != '1') return;
  serial_init(kCom3);
  uint8_t byte;
  while (serial_poll_byte(kCom3, &byte)) {
  }
  serial_write_text(kCom3, "screenshot\n");
  for (uint64_t i = 0; i < kHandOverPolls; i++) {
    if (serial_poll_byte(kCom3, &byte)) return;
    __asm__ volatile("pause");
  }
}

}  // namespace boot
