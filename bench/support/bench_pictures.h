// The pictures the PNG benchmarks measure: the shared photos, and large and flat pictures made
// by bench/make_pictures.py (run by bench/run) into the pictures folder, from which the RGB and
// RGBA variants are encoded here with libpng once and kept beside them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace bnbench {

using Bytes = std::vector<uint8_t>;

struct Picture {
  std::string name;
  Bytes file;
  uint32_t width = 0;
  uint32_t height = 0;
  bool large = false;  // made for the large-picture targets
};

// The folder bench/run makes the pictures in.
std::string pictures_dir();

// IHDR's width and height; false for a file too short to hold them.
bool png_size(const Bytes& file, uint32_t& width, uint32_t& height);

// The concatenated IDAT payloads: the image's zlib stream.
Bytes idat_stream(const Bytes& png);

// The shared photos (none when ../shared/corpora is not here), sorted by name.
std::vector<Picture> photo_pictures();

// The large and flat pictures, in a fixed order; those that cannot be found or made are left
// out with a line on standard output saying so.
std::vector<Picture> made_pictures();

}  // namespace bnbench
