// Writes a picture as PNG through the installed library and its simulated host, loads it
// back, and says "consumer: ok" when the pixels survived.
#include <cstdio>

#include "codec/image.h"
#include "host/sim_host.h"

int main() {
  bnhost::SimHost::instance().install();
  const uint8_t rgba[16] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 8, 7, 6};
  if (!bn::png::save_png_rgba8_file("tiny.png", rgba, 2, 2)) return 1;
  bn::png::Image image;
  if (!bn::png::load_file("tiny.png", image) || image.width != 2 || image.height != 2) return 2;
  for (int i = 0; i < 16; i++) {
    if (image.pixels[i] != rgba[i]) return 3;
  }
  std::printf("consumer: ok\n");
  return 0;
}
