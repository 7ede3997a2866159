// A zlib decoder written as plainly as the format allows: one bit at a time against canonical
// code counts, one byte at a time for copies. The Inflater's fast paths are checked against it
// (tests and fuzz target); it is not part of the library.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace refinflate {

// The format's length and distance codes: the base of each symbol and its count of extra bits
// (lengths for symbols 257..285, distances for codes 0..29).
extern const unsigned kLenBase[29];
extern const unsigned kLenExtra[29];
extern const unsigned kDistBase[30];
extern const unsigned kDistExtra[30];

// One zlib stream filling exactly len bytes. out holds what was decoded, also on failure.
bool inflate_exact(const uint8_t* src, size_t len, std::vector<uint8_t>& out);

// One zlib stream at the start of src, followed by anything: its final block must be followed
// by its Adler-32; stream_length receives header + deflate data + trailer.
bool inflate_prefix(const uint8_t* src, size_t len, std::vector<uint8_t>& out, size_t& stream_length);

// Adler-32 reduced after every byte, the plainest form of the checksum.
uint32_t adler32_plain(const std::vector<uint8_t>& data);

}  // namespace refinflate
