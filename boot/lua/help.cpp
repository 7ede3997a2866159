// help() at the prompt: the library's help text, then the host's own: the image library, the
// keys, the store's files, how to leave.
#include "boot/lua/help.h"

#include <string.h>

#include "codec/formats.h"
#include "runtime/console.h"

namespace boot {
namespace {

// After "The image library (formats ...):", whose names the library's table gives.
const char kHostHelp[] =
    "  image.info(name)                    format, width, height; or nil and a message\n"
    "  image.convert(src, dst [, format])  true; the format from dst's extension unless given\n"
    "  image.load(name)                    an image: img.width, img.height, img:pixel(x, y) gives r, g, b, a\n"
    "  image.save(img, name [, format])    true\n"
    "  image.list()                        the store's file names, sorted\n"
    "Files: dofile(\"name.lua\") runs a store file, require(\"name\") loads name.lua or name/init.lua;\n"
    "  io.open, io.lines, os.remove and os.rename work on the store, io.read reads console lines.\n"
    "Keys: Left/Right, Home/End (Ctrl-A/Ctrl-E),\n"
    "  Ctrl-Left/Right by words; Up/Down the history;\n"
    "  Backspace, Delete; Ctrl-U, Ctrl-K, Ctrl-W delete to the start, to the end, the word before;\n"
    "  Tab completes names and fields; Ctrl-L redraws; Ctrl-C stops the running code or drops the line.\n"
    "Leave: exit, quit, exit() or Ctrl-D or Esc on an empty line (files stored, status 0);\n"
    "  os.exit(n) with a status; Ctrl-] x leaves QEMU at once.\n";

const char kHostBanner[] = "help() shows the image library and the keys; Ctrl-C stops running code, Ctrl-] x leaves QEMU\n\n";

void write_text(const char* text) { bn_lua_write(text, strlen(text)); }

}  // namespace

void show_help() {
  bn_lua_show_help();
  write_text("The image library (formats ");
  for (int code = 1; bn::png::format_of_code(code) != nullptr; code++) {
    write_text(code > 1 ? ", \"" : "\"");
    write_text(bn::png::format_of_code(code)->name);
    write_text("\"");
  }
  write_text("):\n");
  write_text(kHostHelp);
}

void show_host_banner() { write_text(kHostBanner); }

}  // namespace boot
