// CIE and FDE parsing and the search for a code address's FDE. Formats: the Linux Standard Base
// description of .eh_frame and .eh_frame_hdr, with the augmentations compilers emit for x86_64
// ("z" data length, "P" personality, "L" language-specific data, "R" FDE pointer encoding, "S"
// signal frame).
#include "crt/cxx/frame_tables.h"

#include "crt/cxx/table_reader.h"

namespace bn {
namespace cxx {

namespace {

const uint32_t kLength64 = 0xffffffff;  // an entry with a 64-bit length follows
const uint8_t kHdrVersion = 1;
const int kMaxAugmentation = 8;  // "zPLRS" and a little room

// An entry's extent: its length field, then the rest. False at the terminator (length 0) or
// when the entry does not fit the section.
bool entry_extent(TableReader& section, TableReader* entry) {
  uint64_t length = section.u32();
  if (length == kLength64) length = section.u64();
  if (!section.ok() || length == 0) return false;
  *entry = section.take(length);
  return section.ok();
}

bool parse_cie(const FrameTables& tables, uint64_t cie, CommonInformation* out) {
  TableReader section(tables.frames_begin, tables.frames_end);
  section.seek(cie);
  TableReader r;
  if (!entry_extent(section, &r)) return false;
  if (r.u32() != 0) return false;  // a CIE's id is 0 in .eh_frame
  uint8_t version = r.u8();
  if (version != 1 && version != 3) return false;
  char augmentation[kMaxAugmentation];
  int n = 0;
  for (;;) {
    uint8_t c = r.u8();
    if (!r.ok() || n == kMaxAugmentation) return false;
    augmentation[n++] = static_cast<char>(c);
    if (c == 0) break;
  }
  out->code_alignment = r.uleb128();
  out->data_alignment = r.sleb128();
  out->return_register = version == 1 ? r.u8() : r.uleb128();
  TableReader data;
  if (augmentation[0] == 'z') {
    out->has_augmentation_data = true;
    data = r.take(r.uleb128());
  }
  PointerBases bases;
  bool known = true;
  for (int i = 1; known && augmentation[0] == 'z' && augmentation[i] != 0; i++) {
    switch (augmentation[i]) {
      case 'L': out->lsda_encoding = data.u8(); break;
      case 'R': out->fde_encoding = data.u8(); break;
      case 'S': out->signal_frame = true; break;
      case 'P': {
        uint8_t encoding = data.u8();
        out->personality = data.encoded(encoding, bases);
        break;
      }
      default: known = false; break;  // unknown: the length says where the data ends
    }
    if (!data.ok()) return false;
  }
  if (augmentation[0] != 0 && augmentation[0] != 'z') return false;  // no length to skip by
  out->instructions = r.position();
  out->instructions_end = r.end();
  return r.ok();
}

// pc_begin and pc_end of the FDE whose body (after its CIE pointer) r reads.
bool read_range(TableReader& r, const CommonInformation& cie, uint64_t* begin, uint64_t* end) {
  PointerBases bases;
  *begin = r.encoded(cie.fde_encoding, bases);
  uint64_t size = r.encoded(cie.fde_encoding & kPeFormMask, bases);
  *end = *begin + size;
  return r.ok() && *end >= *begin;
}

// Binary search of the sorted table of (initial location, FDE address) pairs. The table's
// entries must have one fixed size to be searched; false sends the caller to the walk.
bool search_table(const FrameTables& tables, uint64_t pc, uint64_t* fde, bool* usable) {
  *usable = false;
  TableReader r(tables.hdr_begin, tables.hdr_end);
  PointerBases bases;
  bases.data = tables.hdr_begin;
  uint8_t version = r.u8();
  uint8_t frames_encoding = r.u8();
  uint8_t count_encoding = r.u8();
  uint8_t table_encoding = r.u8();
  if (!r.ok() || version != kHdrVersion) return false;
  r.encoded(frames_encoding, bases);
  if (count_encoding == kPeOmit || table_encoding == kPeOmit) return false;
  uint64_t count = r.encoded(count_encoding, bases);
  uint64_t entry = 2 * encoded_size(table_encoding);
  if (!r.ok() || entry == 0 || (table_encoding & kPeIndirect) != 0) return false;
  if (count > (r.end() - r.position()) / entry) return false;
  *usable = true;
  uint64_t table = r.position(), low = 0, high = count;
  while (low < high) {  // the last entry whose initial location is <= pc
    uint64_t mid = low + (high - low) / 2;
    TableReader e(table + mid * entry, table + (mid + 1) * entry);
    uint64_t start = e.encoded(table_encoding, bases);
    if (!e.ok()) return false;
    if (start <= pc) low = mid + 1;
    else high = mid;
  }
  if (low == 0) return false;
  TableReader e(table + (low - 1) * entry, table + low * entry);
  e.encoded(table_encoding, bases);
  *fde = e.encoded(table_encoding, bases);
  return e.ok();
}

bool walk_frames(const FrameTables& tables, uint64_t pc, FrameDescription* out) {
  TableReader section(tables.frames_begin, tables.frames_end);
  while (!section.at_end()) {
    uint64_t start = section.position();
    TableReader r;
    if (!entry_extent(section, &r)) return false;
    uint64_t id_field = r.position();
    uint32_t id = r.u32();
    if (!r.ok()) return false;
    if (id == 0) continue;  // a CIE
    CommonInformation cie;
    if (id > id_field - tables.frames_begin || !parse_cie(tables, id_field - id, &cie)) return false;
    uint64_t begin, end;
    if (!read_range(r, cie, &begin, &end)) return false;
    if (pc >= begin && pc < end) return parse_frame_description(tables, start, out);
  }
  return false;
}

}  // namespace

bool parse_frame_description(const FrameTables& tables, uint64_t fde, FrameDescription* out) {
  TableReader section(tables.frames_begin, tables.frames_end);
  section.seek(fde);
  TableReader r;
  if (!entry_extent(section, &r)) return false;
  uint64_t id_field = r.position();
  uint32_t id = r.u32();  // the distance back to the CIE
  if (!r.ok() || id == 0 || id > id_field - tables.frames_begin) return false;
  *out = FrameDescription();
  if (!parse_cie(tables, id_field - id, &out->cie)) return false;
  if (!read_range(r, out->cie, &out->pc_begin, &out->pc_end)) return false;
  if (out->cie.has_augmentation_data) {
    TableReader data = r.take(r.uleb128());
    if (out->cie.lsda_encoding != kPeOmit) {
      PointerBases bases;
      out->lsda = data.encoded(out->cie.lsda_encoding, bases);
    }
    if (!data.ok()) return false;
  }
  out->instructions = r.position();
  out->instructions_end = r.end();
  return r.ok();
}

bool find_frame_description(const FrameTables& tables, uint64_t pc, FrameDescription* out) {
  if (tables.hdr_begin != 0) {
    uint64_t fde;
    bool usable;
    if (search_table(tables, pc, &fde, &usable)) {
      return parse_frame_description(tables, fde, out) && pc >= out->pc_begin && pc < out->pc_end;
    }
    if (usable) return false;
  }
  return walk_frames(tables, pc, out);
}

}  // namespace cxx
}  // namespace bn
