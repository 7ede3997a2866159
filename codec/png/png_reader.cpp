#include "codec/bytes.h"
#include "codec/deflate/checksum.h"
#include "codec/png/apng.h"
#include "codec/png/frame_decoder.h"
#include "codec/png/png_records.h"
#include "codec/readers.h"
#include "codec/refusal.h"
#include "codec/visitor.h"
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

// The file begins with the 8-byte signature, which load_memory has matched; the chunks follow.
constexpr uint64_t kSignatureSize = 8;

// PLTE holds 1 to 256 entries of 3 bytes.
constexpr uint32_t kMostPaletteBytes = 256 * 3;

struct Chunk {
  uint32_t type;
  const uint8_t* data;
  uint32_t length;
  uint64_t at;  // file offset of the chunk (its length field): where a refusal of it points

  // The file offset of data byte i.
  uint64_t byte(uint64_t i) const { return at + 8 + i; }
};

// What the walk keeps besides the parsed file: for its rules, and where a refusal points.
struct Walk {
  bool idat_seen = false;
  uint64_t actl_at = kNoOffset;  // the acTL chunk
  uint64_t end = kSignatureSize;  // past the last chunk taken
};

#if BN_REFUSAL_REASONS
// The chunk types a reason can name: the ones read here and the common ancillary ones.
struct ChunkReasons {
  uint32_t type;
  const char* crc_mismatch;
  const char* past_end;
};

#define BN_CHUNK_REASONS(name) {chunk_type(name), name ": CRC mismatch", name ": length past the end of the file"}
const ChunkReasons kChunkReasons[] = {
    BN_CHUNK_REASONS("IHDR"), BN_CHUNK_REASONS("PLTE"), BN_CHUNK_REASONS("tRNS"), BN_CHUNK_REASONS("IDAT"),
    BN_CHUNK_REASONS("IEND"), BN_CHUNK_REASONS("acTL"), BN_CHUNK_REASONS("fcTL"), BN_CHUNK_REASONS("fdAT"),
    BN_CHUNK_REASONS("tEXt"), BN_CHUNK_REASONS("zTXt"), BN_CHUNK_REASONS("iTXt"), BN_CHUNK_REASONS("iCCP"),
    BN_CHUNK_REASONS("gAMA"), BN_CHUNK_REASONS("cHRM"), BN_CHUNK_REASONS("sRGB"), BN_CHUNK_REASONS("pHYs"),
    BN_CHUNK_REASONS("bKGD"), BN_CHUNK_REASONS("tIME"), BN_CHUNK_REASONS("eXIf"),
};
#undef BN_CHUNK_REASONS
const ChunkReasons kOtherChunkReasons = {0, "chunk: CRC mismatch", "chunk: length past the end of the file"};

const ChunkReasons& reasons_for(uint32_t type) {
  for (const ChunkReasons& r : kChunkReasons) {
    if (r.type == type) return r;
  }
  return kOtherChunkReasons;
}

// Bit depths 1, 2 and 4 are valid for grey and palette images but not read here; any other
// depth than 8 and 16 (8 for a palette) breaks the PNG rules.
const char* bit_depth_reason(const Header& h) {
  if (h.color_type == kColorGray || h.color_type == kColorPalette) {
    switch (h.bit_depth) {
      case 1: return "IHDR: bit depth 1 not supported";
      case 2: return "IHDR: bit depth 2 not supported";
      case 4: return "IHDR: bit depth 4 not supported";
      default: break;
    }
  }
  return "IHDR: bad bit depth";
}
#endif

bool bit_depth_ok(const Header& h) {
  switch (h.color_type) {
    case kColorGray:
    case kColorRgb:
    case kColorGrayAlpha:
    case kColorRgba: return h.bit_depth == 8 || h.bit_depth == 16;
    default: return h.bit_depth == 8;  // kColorPalette
  }
}

bool color_type_known(uint32_t color_type) {
  switch (color_type) {
    case kColorGray:
    case kColorRgb:
    case kColorPalette:
    case kColorGrayAlpha:
    case kColorRgba: return true;
    default: return false;
  }
}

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
  BN_VISIT(png_header(h));
  if (h.width == 0) return BN_REFUSED("IHDR: zero width or height", chunk.byte(0));
  if (h.height == 0) return BN_REFUSED("IHDR: zero width or height", chunk.byte(4));
  if (!color_type_known(h.color_type)) return BN_REFUSED("IHDR: bad colour type", chunk.byte(9));
  if (!bit_depth_ok(h)) return BN_REFUSED(bit_depth_reason(h), chunk.byte(8));
  if (h.compression != 0) return BN_REFUSED("IHDR: unknown compression method", chunk.byte(10));
  if (h.filter != 0) return BN_REFUSED("IHDR: unknown filter method", chunk.byte(11));
  if (h.interlace > 1) return BN_REFUSED("IHDR: unknown interlace method", chunk.byte(12));
  return true;
}

bool take_frame(const Chunk& chunk, bool idat_seen, ParsedPng& parsed) {
  if (chunk.length != 26) return BN_REFUSED("fcTL: bad length", chunk.at);
  if (!parsed.is_animated) return BN_REFUSED("fcTL: without acTL", chunk.at);
  const uint8_t* d = chunk.data;
  ParsedPng::Frame frame;
  frame.width = load_be32(d + 4);
  frame.height = load_be32(d + 8);
  frame.x_offset = load_be32(d + 12);
  frame.y_offset = load_be32(d + 16);
  frame.dispose_op = d[24];
  frame.blend_op = d[25];
  frame.offset = chunk.at;
  const Header& h = parsed.header;
  if (frame.width == 0) return BN_REFUSED("fcTL: zero width or height", chunk.byte(4));
  if (frame.height == 0) return BN_REFUSED("fcTL: zero width or height", chunk.byte(8));
  // Wholly on the canvas, tested without a sum that could wrap.
  if (frame.x_offset > h.width || frame.width > h.width - frame.x_offset) {
    return BN_REFUSED("fcTL: frame outside the canvas", chunk.byte(12));
  }
  if (frame.y_offset > h.height || frame.height > h.height - frame.y_offset) {
    return BN_REFUSED("fcTL: frame outside the canvas", chunk.byte(16));
  }
  if (frame.dispose_op > 2) return BN_REFUSED("fcTL: unknown dispose op", chunk.byte(24));
  if (frame.blend_op > 1) return BN_REFUSED("fcTL: unknown blend op", chunk.byte(25));
  frame.includes_default_image = !idat_seen && parsed.frames.empty();
  parsed.frames.push_back(static_cast<ParsedPng::Frame&&>(frame));
  BN_VISIT(png_frame(parsed.frames.back(), load_be16(d + 20), load_be16(d + 22)));
  return true;
}

bool take_transparency(const Chunk& chunk, ParsedPng& parsed) {
  switch (parsed.header.color_type) {
    case kColorGray:
      if (chunk.length != 2) return BN_REFUSED("tRNS: bad length", chunk.at);
      break;
    case kColorRgb:
      if (chunk.length != 6) return BN_REFUSED("tRNS: bad length", chunk.at);
      break;
    case kColorPalette:
      // Limited by the palette read so far, so a palette image's tRNS must follow its PLTE.
      if (chunk.length > parsed.palette.size() / 3) return BN_REFUSED("tRNS: more entries than the palette", chunk.at);
      break;
    default:  // grey + alpha and RGBA carry their own alpha
      return BN_REFUSED("tRNS: not allowed with an alpha channel", chunk.at);
  }
  parsed.transparency.clear();
  parsed.transparency.append(chunk.data, chunk.length);
  BN_VISIT(png_transparency(chunk.length));
  return true;
}

bool take_animation(const Chunk& chunk, Walk& walk, ParsedPng& parsed) {
  if (chunk.length != 8) return BN_REFUSED("acTL: bad length", chunk.at);
  if (walk.idat_seen) return BN_REFUSED("acTL: after the image data", chunk.at);
  if (parsed.is_animated) return BN_REFUSED("acTL: repeated", chunk.at);
  parsed.is_animated = true;
  parsed.num_frames = load_be32(chunk.data);
  walk.actl_at = chunk.at;
  BN_VISIT(png_animation(parsed.num_frames, load_be32(chunk.data + 4)));
  return true;
}

bool take_frame_data(const Chunk& chunk, ParsedPng& parsed) {
  if (!parsed.is_animated) return BN_REFUSED("fdAT: without acTL", chunk.at);
  if (parsed.frames.empty()) return BN_REFUSED("fdAT: before any fcTL", chunk.at);
  if (chunk.length < 5) return BN_REFUSED("fdAT: bad length", chunk.at);
  // The 4-byte sequence number is skipped unchecked; frames keep file order.
  const ByteSpan span = {chunk.data + 4, chunk.length - 4u};
  parsed.frames.back().data.push_back(span);
  return true;
}

// The rules for every chunk after IHDR. False rejects the file.
bool take_chunk(const Chunk& chunk, Walk& walk, ParsedPng& parsed) {
  switch (chunk.type) {
    case kacTL: return take_animation(chunk, walk, parsed);
    case kfcTL: return take_frame(chunk, walk.idat_seen, parsed);
    case kPLTE:
      if (chunk.length == 0 || chunk.length > kMostPaletteBytes || chunk.length % 3 != 0) {
        return BN_REFUSED("PLTE: bad length", chunk.at);
      }
      parsed.palette.clear();
      parsed.palette.append(chunk.data, chunk.length);
      BN_VISIT(png_palette(chunk.length / 3));
      return true;
    case ktRNS: return take_transparency(chunk, parsed);
    case kIDAT:
      walk.idat_seen = true;
      if (chunk.length > 0) {
        const ByteSpan span = {chunk.data, chunk.length};
        parsed.idat.push_back(span);
        if (!parsed.frames.empty() && parsed.frames.back().includes_default_image) {
          parsed.frames.back().data.push_back(span);
        }
        parsed.idat_size += chunk.length;
      }
      return true;
    case kfdAT: return take_frame_data(chunk, parsed);
    case kIEND:
      if (chunk.length != 0) return BN_REFUSED("IEND: bad length", chunk.at);
      parsed.has_end = true;
      return true;
    case kIHDR: return BN_REFUSED("IHDR: repeated", chunk.at);  // a critical type with no rule here
    default:
      if ((chunk.type & kAncillaryBit) == 0) return BN_REFUSED("chunk: unknown critical type", chunk.at);
      return true;
  }
}

// Walks the chunks after the signature; false rejects the file. A walk that runs out of room
// for another chunk ends quietly, and the end checks decide.
bool walk_chunks(const uint8_t* data, size_t size, ParsedPng& parsed, Walk& walk) {
  if (size < 20) return true;
  uint64_t pos = kSignatureSize;
  for (;;) {
    if (!available(size, pos, 8)) return BN_REFUSED(kOtherChunkReasons.past_end, pos);
    const uint32_t length = load_be32(data + pos);
    const uint8_t* type_bytes = data + pos + 4;
    const uint32_t type = load_be32(type_bytes);
    if (!available(size, pos + 8, static_cast<uint64_t>(length) + 4)) {
      return BN_REFUSED(reasons_for(type).past_end, pos);
    }
    uint32_t crc = crc32_update(0, type_bytes, 4);
    if (length > 0) crc = crc32_update(crc, type_bytes + 4, length);
    // The CRC is checked on every chunk, ancillary ones included.
    if (crc != load_be32(type_bytes + 4 + length)) return BN_REFUSED(reasons_for(type).crc_mismatch, pos);
    const Chunk chunk = {type, type_bytes + 4, length, pos};
    BN_VISIT(png_chunk(type, pos, length));
    if (!parsed.has_header) {
      if (chunk.type != kIHDR) return BN_REFUSED("IHDR: not the first chunk", pos);
      if (length != 13) return BN_REFUSED("IHDR: bad length", pos);
      if (!take_header(chunk, parsed)) return false;
    } else if (!take_chunk(chunk, walk, parsed)) {
      return false;
    }
    pos += 12 + static_cast<uint64_t>(length);
    walk.end = pos;
    if (parsed.has_end) {
      BN_VISIT(png_end(size - pos));  // whatever follows IEND is ignored
      return true;
    }
    if (!available(size, pos, 12)) return true;
  }
}

bool end_checks_pass(const ParsedPng& parsed, const Walk& walk) {
  if (!parsed.has_header) return BN_REFUSED("IHDR: missing", kSignatureSize);
  // Where the walk stopped: past the last whole chunk, or at the bytes too few for another.
  if (!parsed.has_end) return BN_REFUSED("IEND: missing", walk.end);
  // Animated files too need a default image.
  if (parsed.idat_size == 0) return BN_REFUSED("IDAT: no image data", kNoOffset);
  if (parsed.header.color_type == kColorPalette && parsed.palette.empty()) {
    return BN_REFUSED("PLTE: missing", kNoOffset);
  }
  if (parsed.is_animated) {
    if (parsed.num_frames == 0) return BN_REFUSED("acTL: no frames", walk.actl_at);
    if (parsed.frames.empty()) return BN_REFUSED("fcTL: missing", kNoOffset);
    if (parsed.frames.size() > parsed.num_frames) {
      return BN_REFUSED("acTL: more frames than declared", parsed.frames[parsed.num_frames].offset);
    }
    for (const ParsedPng::Frame& frame : parsed.frames) {
      if (frame.data.empty()) return BN_REFUSED("fcTL: frame without data", frame.offset);
    }
  }
  return true;
}

void build_tables(const ParsedPng& parsed, DecodeTables& tables) {
  const bn::vector<uint8_t>& trns = parsed.transparency;
  switch (parsed.header.color_type) {
    case kColorGray:
      if (trns.size() == 2) {
        tables.gray_key = load_be16(trns.data());
        tables.has_gray_key = true;
      }
      break;
    case kColorRgb:
      if (trns.size() == 6) {
        tables.red_key = load_be16(trns.data());
        tables.green_key = load_be16(trns.data() + 2);
        tables.blue_key = load_be16(trns.data() + 4);
        tables.has_rgb_key = true;
      }
      break;
    case kColorPalette: {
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
  if (!file.try_resize_for_overwrite(size)) return BN_REFUSED_ALLOCATION(size);
  if (size != 0) bn_memcpy(file.data(), data, size);

  ParsedPng parsed;
  parsed.file = file.data();
  Walk walk;
  if (!walk_chunks(file.data(), file.size(), parsed, walk)) return false;
  if (!end_checks_pass(parsed, walk)) return false;
  DecodeTables tables;
  build_tables(parsed, tables);

  bn::vector<uint8_t> pixels;
  bool ok;
  if (parsed.is_animated && !parsed.frames.empty()) {
    ok = decode_apng_squashed(parsed, tables, pixels);
  } else {
    ok = decode_png_frame(parsed.header, parsed.idat, tables, pixels, idat_place(parsed));
  }
  if (!ok) return false;
  image.width = parsed.header.width;
  image.height = parsed.header.height;
  image.pixels = static_cast<bn::vector<uint8_t>&&>(pixels);
  return true;
}

}  // namespace png
}  // namespace bn
