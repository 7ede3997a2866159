// A refusal record as the one line a user reads: the same text in every host that shows it.
#include "codec/refusal.h"
#include "crt/format.h"
#include "crt/string.h"

namespace bn {
namespace png {

bool is_allocation_refusal(const Refusal& refusal) {
  return refusal.bytes != 0 || (refusal.reason != nullptr && bn_strcmp(refusal.reason, kAllocationRefused) == 0);
}

size_t format_size(uint64_t bytes, char* out, size_t size) {
  static const char kUnits[] = "GMK";
  for (int i = 0; i < 3 && bytes != 0; i++) {
    const unsigned shift = 30 - 10 * i;
    if ((bytes & ((static_cast<uint64_t>(1) << shift) - 1)) == 0) {
      const int n = bn_snprintf(out, size, "%llu%c", static_cast<unsigned long long>(bytes >> shift), kUnits[i]);
      return n > 0 ? static_cast<size_t>(n) : 0;
    }
  }
  const int n = bn_snprintf(out, size, "%llu byte%s", static_cast<unsigned long long>(bytes), bytes == 1 ? "" : "s");
  return n > 0 ? static_cast<size_t>(n) : 0;
}

size_t format_refusal(const Refusal& refusal, const char* format, char* out, size_t size) {
  if (refusal.format != nullptr) format = refusal.format;
  if (format == nullptr) format = "";
  // Room for ": ", " at byte " or " bytes" and 20 digits.
  char bytes[40] = "";
  char at[32] = "";
  if (is_allocation_refusal(refusal)) {
    bytes[0] = ':';
    bytes[1] = ' ';
    format_size(refusal.bytes, bytes + 2, sizeof bytes - 2);
  }
  if (refusal.offset != kNoOffset) {
    bn_snprintf(at, sizeof at, " at byte %llu", static_cast<unsigned long long>(refusal.offset));
  }
  const int n = bn_snprintf(out, size, "%s%s%s%s%s", format, *format != '\0' ? ": " : "",
                            refusal.reason != nullptr ? refusal.reason : "", bytes, at);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

}  // namespace png
}  // namespace bn
