// The Inflater's streaming form: the stream's blocks run into a fixed window, which pauses when
// the window's piece is full and slides its last 32 KiB of history (and whatever the caller has
// not read) back to its start before the next piece. The Adler-32 is taken over each piece
// just after it is decoded, while it is in cache.
#include "codec/bytes.h"
#include "codec/deflate/checksum.h"
#include "codec/deflate/inflate_parts.h"
#include "codec/deflate/inflater.h"
#include "crt/alloc.h"
#include "crt/string.h"

namespace bn {
namespace png {

using namespace inflate;

struct Inflater::Window {
  Stream stream;
  uint64_t origin;      // output bytes slid out of the window before its first byte
  uint64_t limit;       // the whole stream's output limit
  uint64_t piece_end;   // where a piece ends: history plus the caller's piece
  uint32_t adler;       // of all output so far
  uint8_t trailer[4];
  bool failed;
};

namespace {

// n bytes from offset at of the spans' concatenation into to (the caller has checked they are
// there).
void gather(const bn::vector<ByteSpan>& spans, uint64_t at, uint8_t* to, uint64_t n) {
  for (size_t i = 0; i < spans.size() && n > 0; i++) {
    const uint64_t size = spans[i].size;
    if (at >= size) {
      at -= size;
      continue;
    }
    const uint64_t k = size - at < n ? size - at : n;
    bn_memcpy(to, spans[i].data + at, static_cast<size_t>(k));
    to += k;
    n -= k;
    at = 0;
  }
}

// The reader at offset 2 of the concatenation (after the zlib header), over deflate_size bytes.
void place_reader(const bn::vector<ByteSpan>& spans, uint64_t deflate_size, Stream& s) {
  s.pieces = {spans.data(), spans.size(), 0, deflate_size};
  open_stream(s, nullptr, 0, &s.pieces);
  uint64_t skip = 2;
  while (s.pieces.next < spans.size() && deflate_size > 0) {
    const ByteSpan& span = spans[s.pieces.next++];
    if (span.size <= skip) {
      skip -= span.size;
      continue;
    }
    const uint64_t size = span.size - skip < deflate_size ? span.size - skip : deflate_size;
    s.bits.data = span.data + skip;
    s.bits.size = size;
    s.pieces.left -= size;
    return;
  }
}

Output window_output(bn::vector<uint8_t>& window, uint64_t limit, uint64_t pause) {
  Output o;
  o.vec = &window;
  o.base = window.data();
  o.ptr = o.base + window.size();
  o.limit = limit;
  o.pause = pause;
  o.fixed = true;
  set_stop(o);
  return o;
}

}  // namespace

void Inflater::close() {
  if (window == nullptr) return;
  release_stream(window->stream);
  bn_operator_delete(window);
  window = nullptr;
}

bool Inflater::open(const bn::vector<ByteSpan>& spans, uint64_t output_limit, size_t piece) {
  close();
  input.clear();
  output.clear();
  consumed = 0;
  uint64_t total = 0;
  if (!span_bytes(spans, total)) return false;
  if (total < 6) return BN_REFUSED(kTruncatedReason, kNoOffset);  // header and trailer
  uint8_t header[2];
  gather(spans, 0, header, 2);
  if (!header_ok(header)) return false;

  // History and one piece, or the whole output when that is less; then room for the last step
  // past the pause, and the slack of the wide writes.
  uint64_t piece_end = static_cast<uint64_t>(piece) > ~static_cast<uint64_t>(0) - kHistory ? ~static_cast<uint64_t>(0)
                                                                                             : kHistory + piece;
  const uint64_t most = output_limit < piece_end ? output_limit : piece_end;
  const bool too_large = most > static_cast<size_t>(-1) - kMostStepOutput - kSlack;
  const uint64_t capacity = too_large ? ~static_cast<uint64_t>(0) : most + kMostStepOutput + kSlack;
  if (too_large || !output.try_reserve(static_cast<size_t>(capacity))) return BN_REFUSED_ALLOCATION(capacity);

  Window* w = static_cast<Window*>(bn_operator_new(sizeof(Window)));
  place_reader(spans, total - 6, w->stream);
  w->origin = 0;
  w->limit = output_limit;
  w->piece_end = piece_end;
  w->adler = 1;
  gather(spans, total - 4, w->trailer, 4);
  w->failed = false;
  window = w;
  return true;
}

bool Inflater::fill(size_t n) {
  Window* w = window;
  if (w == nullptr || w->failed) return false;
  if (ready() >= n || w->stream.mode == Mode::kEnd) return true;
  // Slide: keep the unread bytes and 32 KiB of history before the write position.
  const uint64_t written = output.size();
  uint64_t keep_from = written > kHistory ? written - kHistory : 0;
  if (keep_from > consumed) keep_from = consumed;
  if (keep_from > 0) {
    bn_memmove(output.data(), output.data() + keep_from, static_cast<size_t>(written - keep_from));
    output.resize_for_overwrite(static_cast<size_t>(written - keep_from));
    consumed -= keep_from;
    w->origin += keep_from;
  }
  const uint64_t before = output.size();
  Output o = window_output(output, w->limit - w->origin, w->piece_end);
  const Status status = run_blocks(w->stream, o);
  const uint64_t after = static_cast<uint64_t>(o.ptr - o.base);
  w->adler = adler32_update(w->adler, output.data() + before, static_cast<size_t>(after - before));
  output.resize_for_overwrite(static_cast<size_t>(after));
  if (status == Status::kFailed) w->failed = true;
  return !w->failed;
}

bool Inflater::finish() {
  Window* w = window;
  if (w == nullptr || w->failed) return false;
  // Output decoded within the limit but not read: more data than the caller wanted.
  if (ready() != 0) return BN_REFUSED(kInflateOutputLimit, kNoOffset);
  if (w->stream.mode != Mode::kEnd) {
    // Whatever the stream still holds may produce no byte: the limit is where the output is.
    Output o = window_output(output, output.size(), kNoOutputLimit);
    if (run_blocks(w->stream, o) != Status::kEndOfBlock || o.ptr != o.base + output.size()) {
      w->failed = true;
      return false;
    }
  }
  // Nothing between the last block and the trailer.
  if (unread_bytes(w->stream.bits) != 0) return BN_REFUSED(kDataAfterReason, kNoOffset);
  if (load_be32(w->trailer) != w->adler) return BN_REFUSED(kAdlerReason, kNoOffset);
  return true;
}

}  // namespace png
}  // namespace bn
