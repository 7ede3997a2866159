#include "codec/draw/scale_axis.h"

namespace bn {
namespace draw {
namespace {

const uint32_t kWeightOne = 256;

// Area averaging's span: the source pixels [j0, j1] that pixel i's span [i s, (i + 1) s) meets
// (in units of 1/d of a source pixel).
uint32_t area_span(uint64_t i, uint64_t s, uint64_t d, uint32_t* first) {
  *first = static_cast<uint32_t>(i * s / d);
  return static_cast<uint32_t>(((i + 1) * s - 1) / d - i * s / d + 1);
}

// Bilinear: x in units of 1/(2d) is (2i + 1) s - d; the left tap and, where x lies between two
// centres, its fraction in units of 1/(2d).
uint32_t bilinear_span(uint64_t i, uint64_t s, uint64_t d, uint32_t* first, uint64_t* fraction) {
  const uint64_t at = (2 * i + 1) * s;
  const uint64_t j = at <= d ? 0 : (at - d) / (2 * d);
  if (at <= d || j + 1 >= s) {
    *first = at <= d ? 0 : static_cast<uint32_t>(s - 1);
    return 1;
  }
  *first = static_cast<uint32_t>(j);
  *fraction = (at - d) % (2 * d);
  return 2;
}

uint32_t area_taps(uint64_t i, uint64_t s, uint64_t d, uint32_t* first, uint16_t* weights) {
  const uint32_t count = area_span(i, s, d, first);
  const uint64_t begin = i * s, end = (i + 1) * s;
  uint32_t before = 0;
  for (uint32_t k = 0; k < count; k++) {
    const uint64_t right = (*first + k + 1) * d;  // the end of source pixel first + k
    const uint64_t edge = right < end ? right : end;
    const uint32_t c = static_cast<uint32_t>(((edge - begin) * kWeightOne + s / 2) / s);
    weights[k] = static_cast<uint16_t>(c - before);
    before = c;
  }
  return count;
}

uint32_t bilinear_taps(uint64_t i, uint64_t s, uint64_t d, uint32_t* first, uint16_t* weights) {
  uint64_t fraction = 0;
  const uint32_t count = bilinear_span(i, s, d, first, &fraction);
  const uint32_t right = static_cast<uint32_t>((fraction * kWeightOne + d) / (2 * d));
  weights[0] = static_cast<uint16_t>(kWeightOne - right);
  if (count == 2) weights[1] = static_cast<uint16_t>(right);
  return count;
}

}  // namespace

uint32_t smooth_taps(uint64_t i, uint64_t s, uint64_t d, uint32_t* first, uint16_t* weights) {
  return s > d ? area_taps(i, s, d, first, weights) : bilinear_taps(i, s, d, first, weights);
}

uint32_t smooth_span(uint64_t i, uint64_t s, uint64_t d, uint32_t* first) {
  uint64_t fraction;
  return s > d ? area_span(i, s, d, first) : bilinear_span(i, s, d, first, &fraction);
}

}  // namespace draw
}  // namespace bn
