// PNG and APNG structure for `info -v`: the chunk list with each chunk's length and CRC check,
// and what IHDR, PLTE, tRNS, acTL and the fcTL records say.
#include <cstdio>
#include <string>
#include <vector>

#include "codec/bytes.h"
#include "codec/deflate/checksum.h"
#include "codec/png/png_records.h"
#include "tools/bnimg_inspect.h"

namespace bnimg {
namespace {

const uint64_t kSignatureSize = 8;
const uint64_t kChunkOverhead = 12;  // length, type and CRC around the payload

const char* colour_type_name(uint32_t type) {
  switch (type) {
    case bn::png::kColorGray: return "grey";
    case bn::png::kColorRgb: return "RGB";
    case bn::png::kColorPalette: return "palette";
    case bn::png::kColorGrayAlpha: return "grey + alpha";
    case bn::png::kColorRgba: return "RGBA";
    default: return "unknown";
  }
}
const char* const kInterlace[] = {"none", "Adam7"};
const char* const kDispose[] = {"none", "background", "previous"};
const char* const kBlend[] = {"source", "over"};

struct ChunkLine {
  std::string type;
  uint64_t position;
  uint32_t length;
  const char* check;  // "CRC ok", "CRC bad", or why the chunk could not be read whole
  const char* note;   // a payload of the wrong size for its type, else ""
};

struct Frame {
  uint32_t width, height, x, y, delay_num, delay_den, dispose, blend;
};

struct Walk {
  std::vector<ChunkLine> chunks;
  bool has_header = false;
  uint32_t width = 0, height = 0, depth = 0, colour_type = 0, interlace = 0;
  bool has_palette = false;
  uint32_t palette_entries = 0;
  bool has_trns = false;
  uint32_t trns_bytes = 0;
  bool animated = false;
  uint32_t frame_count = 0, plays = 0;
  std::vector<Frame> frames;
  bool has_end = false;
  bool cut = false;        // the last chunk runs past the end of the file
  uint64_t after_end = 0;  // bytes after IEND
  uint64_t left_over = 0;  // bytes at the end too few for a chunk (no IEND reached)
};

// Chunk types are four ASCII letters; anything else is shown as \xNN.
std::string type_text(const uint8_t* p) {
  std::string s;
  for (int i = 0; i < 4; i++) {
    const bool letter = (p[i] >= 'A' && p[i] <= 'Z') || (p[i] >= 'a' && p[i] <= 'z');
    if (letter) {
      s += static_cast<char>(p[i]);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof(hex), "\\x%02x", p[i]);
      s += hex;
    }
  }
  return s;
}

// The payload size a chunk type must have, or -1 when any size may do.
int64_t fixed_length(const std::string& type) {
  if (type == "IHDR") return 13;
  if (type == "acTL") return 8;
  if (type == "fcTL") return 26;
  if (type == "IEND") return 0;
  return -1;
}

void take_payload(const std::string& type, const uint8_t* d, uint32_t length, Walk& w) {
  if (type == "IHDR" && length == 13) {
    w.has_header = true;
    w.width = bn::load_be32(d);
    w.height = bn::load_be32(d + 4);
    w.depth = d[8];
    w.colour_type = d[9];
    w.interlace = d[12];
  } else if (type == "PLTE") {
    w.has_palette = true;
    w.palette_entries = length / 3;
  } else if (type == "tRNS") {
    w.has_trns = true;
    w.trns_bytes = length;
  } else if (type == "acTL" && length == 8) {
    w.animated = true;
    w.frame_count = bn::load_be32(d);
    w.plays = bn::load_be32(d + 4);
  } else if (type == "fcTL" && length == 26) {
    Frame f;
    f.width = bn::load_be32(d + 4);
    f.height = bn::load_be32(d + 8);
    f.x = bn::load_be32(d + 12);
    f.y = bn::load_be32(d + 16);
    f.delay_num = bn::load_be16(d + 20);
    f.delay_den = bn::load_be16(d + 22);
    f.dispose = d[24];
    f.blend = d[25];
    w.frames.push_back(f);
  } else if (type == "IEND") {
    w.has_end = true;
  }
}

void walk(const uint8_t* data, size_t size, Walk& w) {
  uint64_t pos = kSignatureSize;
  while (bn::available(size, pos, 8)) {
    const uint32_t length = bn::load_be32(data + pos);
    const uint8_t* type_bytes = data + pos + 4;
    ChunkLine line = {type_text(type_bytes), pos, length, "", ""};
    if (!bn::available(size, pos + 8, static_cast<uint64_t>(length) + 4)) {
      line.check = "runs past the end of the file";
      w.chunks.push_back(line);
      w.cut = true;
      return;
    }
    const uint8_t* payload = type_bytes + 4;
    uint32_t crc = bn::png::crc32_update(0, type_bytes, 4);
    crc = bn::png::crc32_update(crc, payload, length);
    line.check = crc == bn::load_be32(payload + length) ? "CRC ok" : "CRC bad";
    const int64_t wanted = fixed_length(line.type);
    if (wanted >= 0 && length != static_cast<uint64_t>(wanted)) line.note = " (wrong size for its type)";
    w.chunks.push_back(line);
    take_payload(line.type, payload, length, w);
    pos += kChunkOverhead + length;
    if (w.has_end) {
      w.after_end = size - pos;
      return;
    }
  }
  w.left_over = size - pos;
}

void print_frames(const Walk& w, std::string& out) {
  add_line(out, 1, "animation: %u frames declared, %zu fcTL, plays %u%s", w.frame_count, w.frames.size(), w.plays,
           w.plays == 0 ? " (forever)" : "");
  for (size_t i = 0; i < w.frames.size(); i++) {
    const Frame& f = w.frames[i];
    // A denominator of 0 means hundredths of a second.
    const uint32_t den = f.delay_den == 0 ? 100 : f.delay_den;
    add_line(out, 2, "frame %zu: %ux%u at %u,%u, delay %u/%u s, dispose %u (%s), blend %u (%s)", i + 1, f.width,
             f.height, f.x, f.y, f.delay_num, den, f.dispose, name_of(f.dispose, kDispose, 3), f.blend,
             name_of(f.blend, kBlend, 2));
  }
}

}  // namespace

std::string describe_png(const uint8_t* data, size_t size) {
  Walk w;
  walk(data, size, w);
  std::string out;
  if (w.has_header) {
    add_line(out, 1, "header: %ux%u, colour type %u (%s), bit depth %u, interlace %u (%s)", w.width, w.height,
             w.colour_type, colour_type_name(w.colour_type), w.depth, w.interlace,
             name_of(w.interlace, kInterlace, 2));
  } else {
    add_line(out, 1, "header: no IHDR of 13 bytes");
  }
  std::string palette = w.has_palette ? std::to_string(w.palette_entries) + " entries" : "none";
  std::string trns = w.has_trns ? std::to_string(w.trns_bytes) + " bytes" : "none";
  add_line(out, 1, "palette: %s, tRNS: %s", palette.c_str(), trns.c_str());
  if (w.animated) print_frames(w, out);
  add_line(out, 1, "chunks: %zu", w.chunks.size());
  for (const ChunkLine& c : w.chunks) {
    add_line(out, 2, "%s at %llu: length %u%s, %s", c.type.c_str(), static_cast<unsigned long long>(c.position),
             c.length, c.note, c.check);
  }
  if (w.has_end && w.after_end > 0) {
    add_line(out, 1, "%llu bytes after IEND (ignored)", static_cast<unsigned long long>(w.after_end));
  }
  if (!w.has_end && !w.cut) {
    add_line(out, 1, "no IEND (%llu bytes after the last whole chunk)", static_cast<unsigned long long>(w.left_over));
  }
  return out;
}

}  // namespace bnimg
