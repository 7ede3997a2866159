// Where the frame tables are. A host linked by its own script names the sections' extents with
// four symbols; an ordinary executable is found through its ELF program headers, which the
// linker maps with the program (__ehdr_start), its PT_GNU_EH_FRAME segment being the search
// table (--eh-frame-hdr). Both kinds of symbol are weak: a program without them has no tables.
#include "crt/cxx/frame_tables.h"

#include "crt/cxx/table_reader.h"

extern "C" {
extern const char __eh_frame_start[] __attribute__((weak));
extern const char __eh_frame_end[] __attribute__((weak));
extern const char __eh_frame_hdr_start[] __attribute__((weak));
extern const char __eh_frame_hdr_end[] __attribute__((weak));
extern const char __ehdr_start[] __attribute__((weak));
}

namespace bn {
namespace cxx {

namespace {

const uint32_t kPtLoad = 1;
const uint32_t kPtGnuEhFrame = 0x6474e550;
const uint64_t kElfProgramHeaderSize = 56;
const uint8_t kElfClass64 = 2;

uint64_t address(const char* p) { return reinterpret_cast<uint64_t>(p); }

struct Segment {
  uint32_t type;
  uint64_t begin;
  uint64_t end;
};

// The ELF header and program headers of the running executable. Its load address is the
// link address (no PIE: the library is linked at fixed addresses).
bool segment(uint64_t elf, uint16_t index, Segment* out) {
  TableReader header(elf, elf + 64);
  if (header.u32() != 0x464c457f || header.u8() != kElfClass64) return false;
  header.seek(elf + 32);
  uint64_t phoff = header.u64();
  header.seek(elf + 54);
  uint16_t phentsize = header.u16();
  uint16_t phnum = header.u16();
  if (!header.ok() || phentsize != kElfProgramHeaderSize || index >= phnum) return false;
  uint64_t at = elf + phoff + index * kElfProgramHeaderSize;
  TableReader ph(at, at + kElfProgramHeaderSize);
  out->type = ph.u32();
  ph.seek(at + 16);
  uint64_t vaddr = ph.u64();
  ph.seek(at + 40);
  uint64_t memsz = ph.u64();
  out->begin = vaddr;
  out->end = vaddr + memsz;
  return ph.ok() && out->end >= out->begin;
}

// The frames' extent from the search table: .eh_frame lies in some loaded segment, which
// bounds it (the search table does not say where it ends).
bool from_program_headers(FrameTables* tables) {
  uint64_t elf = address(__ehdr_start);
  if (elf == 0) return false;
  Segment s, hdr = {0, 0, 0};
  for (uint16_t i = 0; segment(elf, i, &s); i++) {
    if (s.type == kPtGnuEhFrame) hdr = s;
  }
  if (hdr.begin == 0) return false;
  TableReader r(hdr.begin, hdr.end);
  r.skip(1);
  uint8_t frames_encoding = r.u8();
  r.skip(2);
  PointerBases bases;
  uint64_t frames = r.encoded(frames_encoding, bases);
  if (!r.ok()) return false;
  for (uint16_t i = 0; segment(elf, i, &s); i++) {
    if (s.type == kPtLoad && frames >= s.begin && frames < s.end) {
      *tables = FrameTables{hdr.begin, hdr.end, frames, s.end};
      return true;
    }
  }
  return false;
}

}  // namespace

bool find_frame_tables(FrameTables* tables) {
  if (address(__eh_frame_start) != 0 && address(__eh_frame_end) >= address(__eh_frame_start)) {
    *tables = FrameTables();
    tables->frames_begin = address(__eh_frame_start);
    tables->frames_end = address(__eh_frame_end);
    if (address(__eh_frame_hdr_start) != 0 && address(__eh_frame_hdr_end) > address(__eh_frame_hdr_start)) {
      tables->hdr_begin = address(__eh_frame_hdr_start);
      tables->hdr_end = address(__eh_frame_hdr_end);
    }
    return true;
  }
  return from_program_headers(tables);
}

}  // namespace cxx
}  // namespace bn
