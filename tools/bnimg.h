// bnimg's pieces: the bridge between the real file system (or standard input and output) and
// the simulated host's store, through which every load and save goes; the output formats; the
// structure of a file for `info -v` (tools/bnimg_inspect*.cpp); the terminal preview.
#pragma once
#include <cstdint>
#include <string>

#include "codec/formats.h"
#include "codec/image.h"
#include "codec/refusal.h"

namespace bnimg {

// "-" names standard input (as a file to read) or standard output (as a file to write).
extern const char kStandardStream[];
// How messages and lines name a file: its path, or "standard input" / "standard output".
std::string shown_input(const std::string& path);
std::string shown_output(const std::string& path);

// Outcome of reading a file into an Image through the simulated store.
struct LoadResult {
  bool ok = false;
  std::string error;                             // one line, without the file name, when !ok
  const bn::png::FormatEntry* format = nullptr;  // the format its bytes show, when recognised
  std::string structure;                         // with the structure asked for: info -v's lines
};

// Reads the file at path (or standard input) straight into the store and decodes it there, in
// place, with the library's load_memory; the library then holds no copy of the file but the
// one its reader takes (PNG's). On a failed decode the error is the reader's own reason
// (bn_last_refusal) when it recorded one. structure: also collect what the reader's walk saw.
LoadResult load_image(const std::string& path, bn::png::Image& image, bool structure);

// The reader's reason as the tool prints it: "png: IDAT: CRC mismatch at byte 8231", the
// format from the record or else detected; a refused allocation also names the simulated
// host's budget, the one setting a user can change, in the units the user gave it.
std::string refusal_text(const bn::png::Refusal& refusal, const std::string& detected);

// The simulated host's budget as messages give it: as the user typed it for --memory (set
// here), else in K, M or G when exact.
void set_budget_text(const std::string& typed);
std::string budget_text();

// What convert writes: one of the library's formats, or PAM (netpbm RGB_ALPHA), which the tool
// writes itself for looking at pixels. format is null for PAM.
struct Target {
  const bn::png::FormatEntry* format = nullptr;
  const char* name = "";
};
bool target_named(const std::string& name, Target& target);
// "png, bmp, tga, xcf or pam"
std::string target_names();

// Writes the image as target into the store, then copies it to path (or standard output).
// Returns an empty string on success, else a one-line reason.
std::string save_image(const std::string& path, const Target& target, const bn::png::Image& image);

// A binary PPM (P6, 8-bit) by its name, and read into image (opaque): an empty string, or a
// one-line reason.
bool is_ppm_name(const std::string& path);
std::string read_ppm(const std::string& path, bn::png::Image& image);

// The terminal preview, at most columns wide: in colour, two pixel rows a text line in 24-bit
// colour codes with the upper half block; or plain, one character a cell from a ramp of
// brightness, for a pipe, a file or NO_COLOR.
void print_preview(const bn::png::Image& image, int columns, bool colour);

// Name the file gets in the simulated store: its base name, kept short.
std::string store_name(const std::string& path, const char* fallback);

}  // namespace bnimg
