// Why a load or a save was refused. Each refusal site names its rule once:
//
//   if (crc != stored) return BN_REFUSED("IDAT: CRC mismatch", chunk_start);
//   if (!pixels.try_resize(n)) return BN_REFUSED_ALLOCATION(n);
//
// With BN_REFUSAL_REASONS off (the freestanding build's default) both are a plain `false`: no
// text is carried into the archive. With it on (the hosted build always; the freestanding build
// with the CMake option BN_REFUSAL_REASONS) they also record the reason for bn_last_refusal().
// The first refusal of a load or save is kept: the sites further out that only pass the
// failure on return a plain false, so the innermost, most specific rule is what a user sees.
// The entry points clear the record when they start and when they succeed, so a reason never
// outlives its call.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifndef BN_REFUSAL_REASONS
#if BN_FREESTANDING
#define BN_REFUSAL_REASONS 0
#else
#define BN_REFUSAL_REASONS 1
#endif
#endif

namespace bn {
namespace png {

// No byte offset is known for the refusal (a rule about the whole file, or a stream whose
// position in the file the site does not see).
constexpr uint64_t kNoOffset = ~static_cast<uint64_t>(0);

struct Refusal {
  const char* format = nullptr;  // "png", "bmp", "tga", "xcf": the reader or writer that refused
  const char* reason = nullptr;  // static text, "IDAT: CRC mismatch"; nullptr: nothing refused
  uint64_t offset = kNoOffset;   // byte of the file where the fault was found
  uint64_t bytes = 0;            // for "allocation refused": the size asked for
};

#if !BN_REFUSAL_REASONS
// The position is not evaluated (sizeof's operand): a scan that only finds the byte to report
// costs nothing here, and the names it uses still count as used.
#define BN_REFUSED(reason, offset) (static_cast<void>(sizeof(offset)), false)
#define BN_REFUSED_ALLOCATION(bytes) (static_cast<void>(sizeof(bytes)), false)
#define BN_PLACE_REFUSAL(offset) static_cast<void>(sizeof(offset))
#define BN_RESTATE_REFUSAL(from, to, offset) static_cast<void>(sizeof(offset))
#define BN_BEGIN_REFUSALS(format) static_cast<void>(sizeof(format))
#define BN_CLEAR_REFUSAL() static_cast<void>(0)
#else
// The reason of every refused allocation.
inline constexpr char kAllocationRefused[] = "allocation refused";

// Records the refusal unless one is already recorded for this call; always answers false.
bool note_refusal(const char* reason, uint64_t offset, uint64_t bytes);
// A site that passes on a refusal from a part that cannot see file positions (the Inflater
// fed a chunk's payload) gives the position it knows: kept only when none was recorded.
void place_refusal(uint64_t offset);
// A part that stops at a limit its caller chose (the Inflater at its output limit) records
// that it stopped there; the caller, which knows what its limit stands for, states the rule
// instead: the record's reason, when it is from (compared as a pointer), becomes to at offset.
void restate_refusal(const char* from, const char* to, uint64_t offset);
// Starts a call's record: nothing refused yet, refusals to be charged to format.
void begin_refusals(const char* format);
// The call succeeded (or was never attempted): nothing to report.
void clear_refusal();

// A writer's refusal of a picture whose file the host's store could not hold (its sizes are
// 32-bit): the same rule for every format.
inline constexpr char kFileTooLarge[] = "file would reach 4 GiB, more than the store holds";

// True for the record of a refused allocation, whose text names the size asked for.
bool is_allocation_refusal(const Refusal& refusal);
// A size in the units a user gives one in: "64K", "512M", "2G" (powers of 1024) when it is a
// whole number of them, else "24032 bytes". Written and answered as format_refusal does.
size_t format_size(uint64_t bytes, char* out, size_t size);
// The refusal as one line of text, the format first: "png: IDAT: CRC mismatch at byte 8231",
// "png: allocation refused: 24032 bytes", "xcf: allocation refused: 64M". format names the reader when the record names none
// (the file's own buffer was refused before its format was known); null for none. Writes at
// most size bytes, NUL-terminated, and returns the length of the whole text, as snprintf.
size_t format_refusal(const Refusal& refusal, const char* format, char* out, size_t size);

#define BN_REFUSED(reason, offset) ::bn::png::note_refusal((reason), (offset), 0)
#define BN_REFUSED_ALLOCATION(bytes) \
  ::bn::png::note_refusal(::bn::png::kAllocationRefused, ::bn::png::kNoOffset, (bytes))
#define BN_PLACE_REFUSAL(offset) ::bn::png::place_refusal(offset)
#define BN_RESTATE_REFUSAL(from, to, offset) ::bn::png::restate_refusal((from), (to), (offset))
#define BN_BEGIN_REFUSALS(format) ::bn::png::begin_refusals(format)
#define BN_CLEAR_REFUSAL() ::bn::png::clear_refusal()
#endif

}  // namespace png
}  // namespace bn

#if BN_REFUSAL_REASONS
// Why the last load (load_memory, load_file) or save (save_*_rgba8_file) failed, or nullptr
// when it succeeded or its failure was not a reader's or writer's (no such file, no known
// format, a file the store did not take: bn_errno says why).
const bn::png::Refusal* bn_last_refusal();
#endif
