#include "codec/bytes.h"
#include "codec/deflate/checksum.h"
#include "codec/png/apng.h"
#include "codec/png/frame_decoder.h"
#include "codec/png/png_records.h"
#include "codec/readers.h"
#include "crt/string.h"

namespace bn {
namespace png {

namespace {

constexpr uint32_t chunk_type(const char (&name)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(name[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(name[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(name[2])) << 8) | static_cast<uint8_t>(name[3]);
}

constexpr uint32_t kIHDR = chunk_type("IHDR");
constexpr uint32_t kacTL = chunk_type("acTL");
constexpr uint32_t kfcTL = chunk_type("fcTL");
constexpr uint32_t kPLTE = chunk_type("PLTE");
constexpr uint32_t ktRNS = chunk_type("tRNS");
constexpr uint32_t kIDAT = chunk_type("IDAT");
constexpr uint32_t kfdAT = chunk_type("fdAT");
constexpr uint32_t kIEND = chunk_type("IEND");

// Bit 0x20 of the first type byte (a lower-case first letter) marks an ancillary chunk, which
// a reader may skip; an unknown critical chunk cannot be skipped.
constexpr uint32_t kAncillaryBit = 0x20000000u;

struct Chunk {
  uint32_t type;
  const uint8_t* data;
  uint32_t length;
};

bool take_header(const Chunk& chunk, ParsedPng& parsed) {
  const uint8_t* d = chunk.data;
  Header& h = parsed.header;
  h.width = load_be32(d);
  h.height = load_be32(d + 4);
  h.bit_depth = d[8];
  h.color_type = d[9];
  h.compression = d[10];
  h.filter = d[11];
  h.interlace = d[12];
  parsed.has_header = true;
  if (h.width == 0 || h.height == 0) return false;
  switch (h.color_type) {
    case 0:
    case 2:
    case 4:
    case 6:
      if (h.bit_depth != 8 && h.bit_depth != 16) return false;  // depths 1, 2 and 4 are not read
      break;
    case 3:
      if (h.bit_depth != 8) return false;
      break;
    default: return false;
  }
  return h.compression == 0 && h.filter == 0 && h.interlace <= 1;
}

bool take_frame(const Chunk& chunk, bool idat_seen, ParsedPng& parsed) {
  if (chunk.length != 26 || !parsed.is_animated) return false;
  const uint8_t* d = chunk.data;
  ParsedPng::Frame frame;
  frame.width = load_be32(d + 4);
  frame.height = load_be32(d + 8);
  frame.x_offset = load_be32(d + 12);
  frame.y_offset = load_be32(d + 16);
  frame.dispose_op = d[24];
  frame.blend_op = d[25];
  const Header& h = parsed.header;
  if (frame.width == 0 || frame.height == 0) return false;
  // Wholly on the canvas, tested without a sum that could wrap.
  if (frame.x_offset > h.width || frame.width > h.width - frame.x_offset) return false;
  if (frame.y_offset > h.height || frame.height > h.height - frame.y_offset) return false;
  if (frame.dispose_op > 2 || frame.blend_op > 1) return false;
  frame.includes_default_image = !idat_seen && parsed.frames.empty();
  parsed.frames.push_back(static_cast<ParsedPng::Frame&&>(frame));
  return true;
}

bool take_transparency(const Chunk& chunk, ParsedPng& parsed) {
  switch (parsed.header.color_type) {
    case 0:
      if (chunk.length != 2) return false;
      break;
    case 2:
      if (chunk.length != 6) return false;
      break;
    case 3:
      // Limited by the palette read so far, so a palette image's tRNS must follow its PLTE.
      if (chunk.length > parsed.palette.size() / 3) return false;
      break;
    default: return false;  // grey + alpha and RGBA carry their own alpha
  }
  parsed.transparency.clear();
  parsed.transparency.append(chunk.data, chunk.length);
  return true;
}

// The rules for every chunk after IHDR. False rejects the file.
bool take_chunk(const Chunk& chunk, bool& idat_seen, ParsedPng& parsed) {
  switch (chunk.type) {
    case kacTL:
      if (chunk.length != 8 || idat_seen || parsed.is_animated) return false;
      parsed.is_animated = true;
      parsed.num_frames = load_be32(chunk.data);
      return true;
    case kfcTL: return take_frame(chunk, idat_seen, parsed);
    case kPLTE:
      if (chunk.length == 0 || chunk.length > 768 || chunk.length % 3 != 0) return false;
      parsed.palette.clear();
      parsed.palette.append(chunk.data, chunk.length);
      return true;
    case ktRNS: return take_transparency(chunk, parsed);
    case kIDAT:
      idat_seen = true;
      if (chunk.length > 0) {
        const ByteSpan span = {chunk.data, chunk.length};
        parsed.idat.push_back(span);
        if (!parsed.frames.empty() && parsed.frames.back().includes_default_image) {
          parsed.frames.back().data.push_back(span);
        }
        parsed.idat_size += chunk.length;
      }
      return true;
    case kfdAT: {
      if (!parsed.is_animated || parsed.frames.empty() || chunk.length < 5) return false;
      // The 4-byte sequence number is skipped unchecked; frames keep file order.
      const ByteSpan span = {chunk.data + 4, chunk.length - 4u};
      parsed.frames.back().data.push_back(span);
      return true;
    }
    case kIEND:
      if (chunk.length != 0) return false;
      parsed.has_end = true;
      return true;
    default: return (chunk.type & kAncillaryBit) != 0;
  }
}

// Walks the chunks after the signature; false rejects the file. A walk that runs out of room
// for another chunk ends quietly, and the end checks decide.
bool walk_chunks(const uint8_t* data, size_t size, ParsedPng& parsed) {
  bool idat_seen = false;
  if (size < 20) return true;
  uint64_t pos = 8;
  for (;;) {
    if (!available(size, pos, 8)) return false;
    const uint32_t length = load_be32(data + pos);
    if (!available(size, pos + 8, static_cast<uint64_t>(length) + 4)) return false;
    const uint8_t* type_bytes = data + pos + 4;
    uint32_t crc = crc32_update(0, type_bytes, 4);
    if (length > 0) crc = crc32_update(crc, type_bytes + 4, length);
    // The CRC is checked on every chunk, ancillary ones included.
    if (crc != load_be32(type_bytes + 4 + length)) return false;
    const Chunk chunk = {load_be32(type_bytes), type_bytes + 4, length};
    if (!parsed.has_header) {
      if (chunk.type != kIHDR || length != 13) return false;
      if (!take_header(chunk, parsed)) return false;
    } else if (!take_chunk(chunk, idat_seen, parsed)) {
      return false;  // a second IHDR lands here too: a critical type with no rule
    }
    if (parsed.has_end) return true;  // whatever follows IEND is ignored
    pos += 12 + static_cast<uint64_t>(length);
    if (!available(size, pos, 12)) return true;
  }
}

bool end_checks_pass(const ParsedPng& parsed) {
  if (!parsed.has_header || !parsed.has_end) return false;
  if (parsed.idat_size == 0) return false;  // animated files too need a default image
  if (parsed.header.color_type == 3 && parsed.palette.empty()) return false;
  if (parsed.is_animated) {
    if (parsed.num_frames == 0) return false;
    if (parsed.frames.empty() || parsed.frames.size() > parsed.num_frames) return false;
    for (const ParsedPng::Frame& frame : parsed.frames) {
      if (frame.data.empty()) return false;
    }
  }
  return true;
}

void build_tables(const ParsedPng& parsed, DecodeTables& tables) {
  const bn::vector<uint8_t>& trns = parsed.transparency;
  switch (parsed.header.color_type) {
    case 0:
      if (trns.size() == 2) {
        tables.gray_key = load_be16(trns.data());
        tables.has_gray_key = true;
      }
      break;
    case 2:
      if (trns.size() == 6) {
        tables.red_key = load_be16(trns.data());
        tables.green_key = load_be16(trns.data() + 2);
        tables.blue_key = load_be16(trns.data() + 4);
        tables.has_rgb_key = true;
      }
      break;
    case 3: {
      // A later, shorter PLTE can leave tRNS with more entries than the palette: the surplus
      // is ignored, and nothing is written beyond the palette's entries.
      const size_t entries = parsed.palette.size() / 3;
      tables.palette_rgba.resize(entries * 4);
      for (size_t i = 0; i < entries; i++) {
        uint8_t* e = tables.palette_rgba.data() + 4 * i;
        e[0] = parsed.palette[3 * i];
        e[1] = parsed.palette[3 * i + 1];
        e[2] = parsed.palette[3 * i + 2];
        e[3] = i < trns.size() ? trns[i] : 255;
      }
      break;
    }
    default: break;
  }
}

}  // namespace

bool load_png_memory(const uint8_t* data, size_t size, Image& image) {
  // One copy of the file, which every span refers into; it lives until the reader returns.
  bn::vector<uint8_t> file;
  if (!file.try_resize_for_overwrite(size)) return false;
  if (size != 0) bn_memcpy(file.data(), data, size);

  ParsedPng parsed;
  if (!walk_chunks(file.data(), file.size(), parsed)) return false;
  if (!end_checks_pass(parsed)) return false;
  DecodeTables tables;
  build_tables(parsed, tables);

  bn::vector<uint8_t> pixels;
  bool ok;
  if (parsed.is_animated && !parsed.frames.empty()) {
    ok = decode_apng_squashed(parsed, tables, pixels);
  } else {
    ok = decode_png_frame(parsed.header, parsed.idat, tables, pixels);
  }
  if (!ok) return false;
  image.width = parsed.header.width;
  image.height = parsed.header.height;
  image.pixels = static_cast<bn::vector<uint8_t>&&>(pixels);
  return true;
}

}  // namespace png
}  // namespace bn
