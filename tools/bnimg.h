// bnimg's pieces: the bridge between the real file system and the simulated host's store
// (every load and save goes through the library's file entry points and file layer), the
// structure of a file for `info -v` (tools/bnimg_inspect*.cpp), and the terminal preview.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "codec/image.h"
#include "codec/refusal.h"

namespace bnimg {

// Outcome of reading a real file into an Image through the simulated store.
struct LoadResult {
  bool ok = false;
  std::string error;  // one line, without the file name, when !ok
  std::string format; // "png", "bmp", "tga", "xcf" when recognised
  std::vector<uint8_t> bytes;  // the file as read, for `info -v`; empty when it could not be read
};

// Copies the file at path into the store and loads it with bn::png::load_file. On a failed
// decode the error is the reader's own reason (bn_last_refusal) when it recorded one.
LoadResult load_image(const std::string& path, bn::png::Image& image);

// The reader's reason as the tool prints it: "png: IDAT: CRC mismatch at byte 8231", the
// format from the record or else detected; a refused allocation names its size and the
// simulated host's budget, the one setting a user can change.
std::string refusal_text(const bn::png::Refusal& refusal, const std::string& detected);

// The structure of a file of a recognised format, indented lines for `info -v` (empty for an
// unknown format). Everything the file's bytes allow is shown, also when they do not decode.
std::string describe_structure(const std::string& format, const std::vector<uint8_t>& bytes);

// Writes the image with the library's saver for format (png, bmp, tga, xcf; pam is written by
// the tool itself through the file layer) into the store, then copies it to path. Returns an
// empty string on success, else a one-line reason.
std::string save_image(const std::string& path, const std::string& format, const bn::png::Image& image);

// A binary PPM (P6, 8-bit) by its name, and read into image (opaque): an empty string, or a
// one-line reason.
bool is_ppm_name(const std::string& path);
std::string read_ppm(const std::string& path, bn::png::Image& image);

// Prints a 24-bit colour preview, two pixel rows per text line, at most columns wide.
void print_preview(const bn::png::Image& image, int columns);

// Name the file gets in the simulated store: its base name, kept short.
std::string store_name(const std::string& path, const char* fallback);

}  // namespace bnimg
