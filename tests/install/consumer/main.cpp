// Writes a picture as PNG (the saver the format table gives for its name) through the
// installed library and its simulated host, loads it back, and says "consumer: ok" when the
// pixels survived and a file cut after its signature is refused with the reader's reason.
#include <cstdio>
#include <cstring>

#include "codec/formats.h"
#include "codec/image.h"
#include "codec/refusal.h"
#include "host/sim_host.h"

int main() {
  bnhost::SimHost::instance().install();
  const uint8_t rgba[16] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 8, 7, 6};
  const bn::png::FormatEntry* png = bn::png::format_of_path("tiny.png");
  if (png == nullptr || !png->save("tiny.png", rgba, 2, 2)) return 1;
  bn::png::Image image;
  if (!bn::png::load_file("tiny.png", image) || image.width != 2 || image.height != 2) return 2;
  for (int i = 0; i < 16; i++) {
    if (image.pixels[i] != rgba[i]) return 3;
  }
  const uint8_t cut[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bn::png::load_memory(cut, sizeof cut, image) || bn_last_refusal() == nullptr) return 4;
  char why[128];
  bn::png::format_refusal(*bn_last_refusal(), nullptr, why, sizeof why);
  if (std::strncmp(why, "png: ", 5) != 0) return 5;
  std::printf("consumer: ok\n");
  return 0;
}
