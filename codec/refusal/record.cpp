// The record of the last refusal (codec/refusal.h), in every build that keeps the reasons. The
// library runs on one thread, so one record serves.
#include "codec/refusal.h"

namespace bn {
namespace png {
namespace {

Refusal g_refusal;
const char* g_format = nullptr;

}  // namespace

bool note_refusal(const char* reason, uint64_t offset, uint64_t bytes) {
  if (g_refusal.reason != nullptr) return false;
  g_refusal.format = g_format;
  g_refusal.reason = reason;
  g_refusal.offset = offset;
  g_refusal.bytes = bytes;
  return false;
}

void place_refusal(uint64_t offset) {
  if (g_refusal.reason != nullptr && g_refusal.offset == kNoOffset) g_refusal.offset = offset;
}

void restate_refusal(const char* from, const char* to, uint64_t offset) {
  if (g_refusal.reason != from) return;
  g_refusal.reason = to;
  g_refusal.offset = offset;
}

void begin_refusals(const char* format) {
  g_refusal = Refusal();
  g_format = format;
}

void clear_refusal() {
  g_refusal = Refusal();
  g_format = nullptr;
}

}  // namespace png
}  // namespace bn

const bn::png::Refusal* bn_last_refusal() {
  return bn::png::g_refusal.reason != nullptr ? &bn::png::g_refusal : nullptr;
}
