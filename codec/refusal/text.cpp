// A refusal record as the one line a user reads: the same text in every host that shows it.
#include "codec/refusal.h"
#include "crt/format.h"
#include "crt/string.h"

namespace bn {
namespace png {

bool is_allocation_refusal(const Refusal& refusal) {
  return refusal.bytes != 0 || (refusal.reason != nullptr && bn_strcmp(refusal.reason, kAllocationRefused) == 0);
}

size_t format_refusal(const Refusal& refusal, const char* format, char* out, size_t size) {
  if (refusal.format != nullptr) format = refusal.format;
  if (format == nullptr) format = "";
  // Room for ": " or " at byte " and 20 digits.
  char bytes[32] = "";
  char at[32] = "";
  if (is_allocation_refusal(refusal)) {
    bn_snprintf(bytes, sizeof bytes, ": %llu bytes", static_cast<unsigned long long>(refusal.bytes));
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
