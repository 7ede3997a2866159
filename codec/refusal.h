// Why a load was refused. Each refusal site names its rule once:
//
//   if (crc != stored) return BN_REFUSED("IDAT: CRC mismatch", chunk_start);
//   if (!pixels.try_resize(n)) return BN_REFUSED_ALLOCATION(n);
//
// In the freestanding build both are a plain `false` (no text is carried into the archive); in
// the hosted build they also record the reason for bn_last_refusal(). The first refusal of a
// load is kept: the sites further out that only pass the failure on return a plain false, so
// the innermost, most specific rule is what a user sees. load_memory clears the record when a
// load starts and when it succeeds, so a reason never outlives its load.
#pragma once
#include <stdint.h>

namespace bn {
namespace png {

// No byte offset is known for the refusal (a rule about the whole file, or a stream whose
// position in the file the site does not see).
constexpr uint64_t kNoOffset = ~static_cast<uint64_t>(0);

struct Refusal {
  const char* format = nullptr;  // "png", "bmp", "tga", "xcf": the reader that refused
  const char* reason = nullptr;  // static text, "IDAT: CRC mismatch"; nullptr: nothing refused
  uint64_t offset = kNoOffset;   // byte of the file where the fault was found
  uint64_t bytes = 0;            // for "allocation refused": the size asked for
};

#if BN_FREESTANDING
// The position is not evaluated (sizeof's operand): a scan that only finds the byte to report
// costs nothing here, and the names it uses still count as used.
#define BN_REFUSED(reason, offset) (static_cast<void>(sizeof(offset)), false)
#define BN_REFUSED_ALLOCATION(bytes) (static_cast<void>(sizeof(bytes)), false)
#define BN_PLACE_REFUSAL(offset) static_cast<void>(sizeof(offset))
#else
// Records the refusal unless one is already recorded for this load; always answers false.
bool note_refusal(const char* reason, uint64_t offset, uint64_t bytes);
// A site that passes on a refusal from a part that cannot see file positions (the Inflater
// fed a chunk's payload) gives the position it knows: kept only when none was recorded.
void place_refusal(uint64_t offset);
// Starts a load's record: nothing refused yet, refusals to be charged to format.
void begin_refusals(const char* format);
// The load succeeded (or was never attempted): nothing to report.
void clear_refusal();

#define BN_REFUSED(reason, offset) ::bn::png::note_refusal((reason), (offset), 0)
#define BN_REFUSED_ALLOCATION(bytes) \
  ::bn::png::note_refusal("allocation refused", ::bn::png::kNoOffset, (bytes))
#define BN_PLACE_REFUSAL(offset) ::bn::png::place_refusal(offset)
#endif

}  // namespace png
}  // namespace bn

#if !BN_FREESTANDING
// Hosted build only: why the last load_memory or load_file failed, or nullptr when it
// succeeded or its failure was not a reader's (no such file, no known format).
const bn::png::Refusal* bn_last_refusal();
#endif
