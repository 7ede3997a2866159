// One form of the PNG writer's two row steps (see png_filter_rows.cpp). No include guard:
// png_filter_rows.cpp includes it once per form, inside the form's namespace, with V (the
// register type), Sums (psadbw's result type), sad(x, y), the Adler-32 body namespace
// adler_form and BN_FORM_TARGET defined.
#include "codec/cpu/simd_form.h"

// Sum of |v| over a register of filtered bytes read as signed: with the sign bit flipped a byte
// is v + 128, and psadbw adds |(v + 128) - 128|.
BN_FORM_TARGET BN_INLINE Sums cost_sums(V v) {
  const V bias = fill_v(0x80);
  return sad(v ^ bias, bias);
}

BN_FORM_TARGET BN_INLINE uint64_t lanes_total(Sums s) {
  uint64_t t = 0;
  for (size_t i = 0; i < sizeof(Sums) / 8; i++) t += static_cast<uint64_t>(s[i]);
  return t;
}

// A register a step; the first one's left neighbours are its own bytes moved up a pixel (the
// first pixel's are 0), and the bytes after the last whole register go one at a time.
BN_FORM_TARGET RowCosts row_costs_form(const uint8_t* cur, const uint8_t* prev, size_t len) {
  const size_t w = sizeof(V), blocks = len / w;
  Sums none = {}, sub = {}, up = {};
  if (blocks > 0) {
    const V x = load_v(cur);
    uint8_t shifted[sizeof(V)] = {};
    __builtin_memcpy(shifted + 4, cur, w - 4);
    const V left = load_v(shifted);
    none += cost_sums(x);
    sub += cost_sums(x - left);
    if (prev != nullptr) up += cost_sums(x - load_v(prev));
  }
  if (prev != nullptr) {
    for (size_t b = 1; b < blocks; b++) {
      const V x = load_v(cur + w * b);
      none += cost_sums(x);
      sub += cost_sums(x - load_v(cur + w * b - 4));
      up += cost_sums(x - load_v(prev + w * b));
    }
  } else {
    for (size_t b = 1; b < blocks; b++) {
      const V x = load_v(cur + w * b);
      none += cost_sums(x);
      sub += cost_sums(x - load_v(cur + w * b - 4));
    }
  }
  RowCosts c = {lanes_total(none), lanes_total(sub), lanes_total(up)};
  for (size_t i = blocks * w; i < len; i++) {
    const uint8_t left = i >= 4 ? cur[i - 4] : 0;
    c.none += byte_cost(cur[i]);
    c.sub += byte_cost(static_cast<uint8_t>(cur[i] - left));
    if (prev != nullptr) c.up += byte_cost(static_cast<uint8_t>(cur[i] - prev[i]));
  }
  return c;
}

// The Adler-32 body's source: each register of filtered bytes is the input row less its
// predictor (the row itself 4 bytes back for Sub, the row above for Up, nothing for None: a
// register of the row anded with a zero mask), stored at dst and handed on to be summed. One
// source for the three filters keeps one copy of the body per form.
struct Filtered {
  const uint8_t* cur;
  const uint8_t* predictor;
  uint8_t mask;  // 0xFF, or 0 for None
  uint8_t* dst;
  BN_FORM_TARGET BN_INLINE V vec(size_t i) const {
    const V x = load_v(cur + i) - (load_v(predictor + i) & fill_v(mask));
    store_v(dst + i, x);
    return x;
  }
  BN_INLINE uint8_t byte(size_t i) const {
    const uint8_t x = static_cast<uint8_t>(cur[i] - (predictor[i] & mask));
    dst[i] = x;
    return x;
  }
  // The stores decide: the loads are of two rows, one of them at an offset.
  BN_INLINE size_t bytes_to_alignment(size_t width) const {
    return (0 - reinterpret_cast<uintptr_t>(dst)) & (width - 1);
  }
};

BN_FORM_TARGET uint32_t filter_row_form(RowFilter filter, const uint8_t* cur, const uint8_t* prev, size_t from,
                                        size_t to, uint8_t* dst, uint32_t adler) {
  if (filter == kFilterSub && from < 4) {  // the first pixel's left neighbour is 0: copied
    const size_t end = to < 4 ? to : 4;
    bn_memcpy(dst, cur + from, end - from);
    adler = adler32_update_bytewise(adler, dst, end - from);
    dst += end - from;
    from = end;
  }
  const uint8_t* predictor = filter == kFilterSub ? cur + from - 4 : filter == kFilterUp ? prev + from : cur + from;
  Filtered source{cur + from, predictor, static_cast<uint8_t>(filter == kFilterNone ? 0 : 0xFF), dst};
  return adler_form::update(adler, to - from, source);
}
