// The program's frame descriptions: where .eh_frame and .eh_frame_hdr lie, and the common and
// frame description entries (CIE, FDE) of one code address.
#pragma once
#include <stdint.h>

namespace bn {
namespace cxx {

// Extents of the two sections; hdr_begin is 0 when there is no search table.
struct FrameTables {
  uint64_t hdr_begin = 0;
  uint64_t hdr_end = 0;
  uint64_t frames_begin = 0;
  uint64_t frames_end = 0;
};

// The linker-script symbols a host defines (__eh_frame_start, ...), else the program headers of
// an ordinary ELF executable (PT_GNU_EH_FRAME); false when neither is there.
bool find_frame_tables(FrameTables* tables);

struct CommonInformation {
  uint64_t code_alignment = 1;
  int64_t data_alignment = 1;
  uint64_t return_register = 16;
  uint8_t fde_encoding = 0;     // kPeAbsolute
  uint8_t lsda_encoding = 0xff;  // kPeOmit
  bool has_augmentation_data = false;
  bool signal_frame = false;
  uint64_t personality = 0;
  uint64_t instructions = 0;  // the initial rules' program
  uint64_t instructions_end = 0;
};

struct FrameDescription {
  CommonInformation cie;
  uint64_t pc_begin = 0;
  uint64_t pc_end = 0;
  uint64_t lsda = 0;
  uint64_t instructions = 0;
  uint64_t instructions_end = 0;
};

// Parses the FDE at fde (an address inside tables' .eh_frame) and its CIE.
bool parse_frame_description(const FrameTables& tables, uint64_t fde, FrameDescription* out);
// The FDE whose range holds pc: the search table's binary search, else a walk over .eh_frame.
bool find_frame_description(const FrameTables& tables, uint64_t pc, FrameDescription* out);

}  // namespace cxx
}  // namespace bn
