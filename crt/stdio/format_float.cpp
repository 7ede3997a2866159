// The floating conversions e E f F g G of doubles and x87 long doubles, exact: the digits come
// from the binary value by integer arithmetic and are rounded half to even at the precision,
// so they are those of a correctly rounding C library for every value and precision.
#include <stdint.h>

#include "crt/stdio/format_sink.h"
#include "crt/string.h"

namespace bn::fmt {
namespace {

constexpr uint32_t kChunkBase = 1000000000;  // a chunk holds 9 decimal digits
// The place value of each digit of a chunk.
constexpr uint32_t kPlace[9] = {100000000, 10000000, 1000000, 100000, 10000, 1000, 100, 10, 1};

// Divisions by constants written as the multiplications the compiler makes of them at -O2:
// at -Os it would divide, several times slower. Exact for t < 2^62 and for every c.
uint64_t div_chunk_base(uint64_t t) {
  return static_cast<uint64_t>((static_cast<unsigned __int128>(t) * 0x89705f4136b4a598u) >> 93);
}
uint32_t div10(uint32_t c) { return static_cast<uint32_t>((static_cast<uint64_t>(c) * 0xcccccccdu) >> 35); }

// Room for the longer part of any value: the integer part of a long double below 2^16384 has
// 4933 digits (549 chunks); a fraction reaches down to 2^-16445 (516 words) beside an integer
// part below 2^64 (3 chunks). A value with a long integer part has no fraction, so they share.
constexpr int kWords = 552;

// The decimal digits of m × 2^e, most significant first. The integer part is held as base-1e9
// chunks, least significant first, and read from the top; the fraction as 32-bit words with the
// point above the top word, multiplied by 1e9 for each next chunk of digits.
class DecimalDigits {
 public:
  DecimalDigits(uint64_t m, int e) : m_(m), e_(e) {
    uint64_t whole = e >= 0 ? m : e > -64 ? m >> -e : 0;
    for (; whole != 0; whole /= kChunkBase) w_[int_len_++] = static_cast<uint32_t>(whole % kChunkBase);
    for (int left = e; left > 0 && int_len_ > 0;) {
      int s = left < 32 ? left : 32;
      left -= s;
      uint64_t carry = 0;
      for (int i = 0; i < int_len_; i++) {
        uint64_t t = (static_cast<uint64_t>(w_[i]) << s) + carry;  // below 2^62
        carry = div_chunk_base(t);
        w_[i] = static_cast<uint32_t>(t - carry * kChunkBase);
      }
      for (; carry != 0; carry /= kChunkBase) w_[int_len_++] = static_cast<uint32_t>(carry % kChunkBase);
    }
    rewind();
  }

  // The power of ten of the first digit (0 for zero).
  int exponent() const { return exponent_; }

  // Back to the first digit: the fraction is rebuilt, the integer chunks are read again.
  void rewind() {
    if (fresh_) return;
    fresh_ = true;
    set_fraction();
    next_chunk_ = int_len_;
    exponent_ = int_len_ > 0 ? 9 * int_len_ - 1 : -1;
    while (load_chunk() && chunk_ == 0) exponent_ -= 9;  // only fraction chunks can be 0 here
    if (chunk_ == 0) {
      exponent_ = 0;
      return;
    }
    for (; digit_[used_] == 0; used_++) exponent_--;
  }

  // The next digit; 0 for every digit past the end.
  int next() {
    fresh_ = false;
    if (used_ == 9 && !load_chunk()) return 0;
    int d = digit_[used_];
    chunk_ -= static_cast<uint32_t>(d) * kPlace[used_];
    used_++;
    return d;
  }

  // A quick test that every digit still to come is 0 (false for zero chunks still to read).
  bool done() const { return chunk_ == 0 && next_chunk_ == 0 && frac_lo_ == frac_hi_; }

  bool rest_zero() const {
    for (int i = 0; i < next_chunk_; i++) {
      if (w_[i] != 0) return false;
    }
    return chunk_ == 0 && frac_lo_ == frac_hi_;
  }

 private:
  // The fraction bits of m × 2^e, shifted so that the point lies above the top word: they
  // fill at most the three lowest words; the words above them are zero until carries reach them.
  void set_fraction() {
    frac_lo_ = frac_hi_ = frac_end_ = int_len_;
    if (e_ >= 0) return;
    int s = -e_;
    uint64_t f = s >= 64 ? m_ : m_ & ((static_cast<uint64_t>(1) << s) - 1);
    if (f == 0) return;
    int words = (s + 31) / 32;
    int pad = words * 32 - s;
    uint64_t low = f << pad;
    uint32_t part[3] = {static_cast<uint32_t>(low), static_cast<uint32_t>(low >> 32),
                        pad == 0 ? 0u : static_cast<uint32_t>(f >> (64 - pad))};
    frac_end_ = int_len_ + words;
    for (int j = 0; j < 3 && j < words; j++) {
      w_[int_len_ + j] = part[j];
      if (part[j] != 0) frac_hi_ = int_len_ + j + 1;
    }
    while (w_[frac_lo_] == 0) frac_lo_++;
  }

  // The next 9 digits: the next integer chunk, or the fraction times 1e9 less its integer part.
  bool load_chunk() {
    if (next_chunk_ > 0) {
      set_chunk(w_[--next_chunk_]);
      return true;
    }
    if (frac_lo_ == frac_hi_) {
      chunk_ = 0;
      used_ = 9;
      return false;
    }
    uint64_t carry = 0;
    for (int i = frac_lo_; i < frac_hi_; i++) {
      uint64_t t = static_cast<uint64_t>(w_[i]) * kChunkBase + carry;
      w_[i] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0 && frac_hi_ < frac_end_) {
      w_[frac_hi_++] = static_cast<uint32_t>(carry);
      carry = 0;
    }
    while (frac_lo_ < frac_hi_ && w_[frac_lo_] == 0) frac_lo_++;
    set_chunk(static_cast<uint32_t>(carry));
    return true;
  }

  // Splits the chunk into its digits once, so reading a digit needs no division.
  void set_chunk(uint32_t c) {
    chunk_ = c;
    for (int i = 8; i >= 0; i--) {
      uint32_t q = div10(c);
      digit_[i] = static_cast<uint8_t>(c - q * 10);
      c = q;
    }
    used_ = 0;
  }

  uint64_t m_;
  int e_;
  uint32_t w_[kWords];
  int int_len_ = 0;     // integer chunks: w_[0, int_len_)
  int next_chunk_ = 0;  // integer chunks still to read: w_[0, next_chunk_)
  int frac_lo_ = 0;     // the fraction's words that may be non-zero: w_[frac_lo_, frac_hi_),
  int frac_hi_ = 0;     // in a fraction of w_[int_len_, frac_end_)
  int frac_end_ = 0;
  uint32_t chunk_ = 0;  // the value of the current chunk's digits not yet read
  uint8_t digit_[9];    // the current chunk's digits
  int used_ = 9;        // digits of it already read
  bool fresh_ = false;  // no digit read since the last rewind
  int exponent_ = 0;
};

// The outcome of rounding a run of digits: whether the last one goes up, and where the last
// digit that is not 9 (source index) and the last that is not 0 (result index) lie.
// A run of up to kKept digits is kept while it is rounded, so it is written without being
// generated again (the usual case: Lua's "%.14g" and "%.17g"); longer ones are generated twice.
constexpr int64_t kKept = 40;

struct Rounded {
  int64_t digits;  // digits of the result: the run, and one more when a carry ran out of it
  bool up;
  bool carry;  // every digit was 9 and went up: the result is 1 followed by zeros
  int64_t last_non9;
  int64_t last_nonzero;  // -1 when all are 0
  int64_t kept;          // digits of the run in `digit`, when the whole run is there
  char digit[kKept];
};

// Rounds the digits at the powers of ten start, start - 1, ..., start - count + 1 (those above
// the first digit are zeros) half to even on the rest of the value.
Rounded round_at(DecimalDigits& dd, int64_t start, int64_t count) {
  dd.rewind();
  int64_t k = dd.exponent();
  Rounded r{count, false, false, -1, -1, 0, {}};
  int last = 0;
  for (int64_t i = 0; i < count; i++) {
    int d = start - i > k ? 0 : dd.next();
    if (i < kKept) r.digit[i] = static_cast<char>('0' + d);
    r.kept = count <= kKept ? i + 1 : 0;
    if (d != 9) r.last_non9 = i;
    if (d != 0) r.last_nonzero = i;
    last = d;
    if (start - i <= k && dd.done()) {
      // The rest of the run is zeros and nothing is left to round.
      if (i + 1 < count) r.last_non9 = count - 1;
      return r;
    }
  }
  int next = start - count > k ? 0 : dd.next();
  r.up = next > 5 || (next == 5 && (!dd.rest_zero() || (last & 1) != 0));
  if (r.up && r.last_non9 < 0) {
    r.carry = true;
    r.digits = count + 1;
    r.last_nonzero = 0;
  } else if (r.up) {
    r.last_nonzero = r.last_non9;
  }
  return r;
}

// Digits out through a small buffer, with the point after the first `whole` of them.
class DigitWriter {
 public:
  DigitWriter(Sink& sink, int64_t whole, bool point) : sink_(sink), whole_(whole), point_(point) {}
  void digit(char c) {
    if (written_ == whole_ && point_) add('.');
    add(c);
    written_++;
  }
  void zeros(int64_t n) {
    if (n <= 0) return;
    int64_t before = written_ < whole_ ? (whole_ - written_ < n ? whole_ - written_ : n) : 0;
    flush();
    sink_.fill('0', static_cast<size_t>(before));
    written_ += before;
    n -= before;
    if (n > 0) {
      digit('0');
      flush();
      sink_.fill('0', static_cast<size_t>(n - 1));
      written_ += n - 1;
    }
  }
  void finish() {
    if (written_ == whole_ && point_) add('.');
    flush();
  }

 private:
  void add(char c) {
    if (n_ == sizeof buf_) flush();
    buf_[n_++] = c;
  }
  void flush() {
    sink_.write(buf_, n_);
    n_ = 0;
  }
  Sink& sink_;
  int64_t whole_;
  bool point_;
  int64_t written_ = 0;
  char buf_[32];
  size_t n_ = 0;
};

// Writes the first `shown` digits of the rounded run.
void put_digits(Sink& sink, DecimalDigits& dd, int64_t start, const Rounded& r, int64_t whole, bool point, int64_t shown) {
  DigitWriter out(sink, whole, point);
  int64_t i = 0;
  if (r.carry) {
    out.digit('1');
    i = 1;
  } else {
    bool kept = r.kept > 0;  // digits past r.kept are then zeros
    if (!kept) dd.rewind();
    int64_t k = dd.exponent();
    int64_t source_end = r.up ? r.last_non9 + 1 : shown;  // digits after the one raised are 0
    if (source_end > shown) source_end = shown;
    if (kept && source_end > r.kept) source_end = r.kept;
    while (i < source_end) {
      int64_t position = start - i;
      int d = kept ? r.digit[i] - '0' : position > k ? 0 : dd.next();
      if (r.up && i == r.last_non9) d++;
      out.digit(static_cast<char>('0' + d));
      i++;
      if (!kept && position <= k && dd.done()) break;
    }
  }
  out.zeros(shown - i);
  out.finish();
}

size_t exponent_text(int64_t exponent, size_t min_digits, char* out) {
  char digits[8];
  uint64_t v = exponent < 0 ? static_cast<uint64_t>(-exponent) : static_cast<uint64_t>(exponent);
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0 || n < min_digits);
  out[0] = exponent < 0 ? '-' : '+';
  for (size_t i = 0; i < n; i++) out[1 + i] = digits[n - 1 - i];
  return n + 1;
}

// e f g (either case) of the finite value m × 2^e.
void put_decimal(Sink& sink, const Directive& directive, const char* sign, size_t sign_len, uint64_t m, int e) {
  DecimalDigits dd(m, e);
  char conv = static_cast<char>(directive.conv | 0x20);
  int64_t precision = directive.has_precision ? static_cast<int64_t>(directive.precision) : 6;
  int64_t k = dd.exponent();
  bool e_style = conv == 'e';
  bool trim = false;
  int64_t start = e_style || k > 0 ? k : 0;
  Rounded r;
  if (conv == 'g') {
    // Rounded to p significant digits the exponent is x: f style when -4 <= x < p.
    int64_t p = precision == 0 ? 1 : precision;
    trim = !directive.alt;
    r = round_at(dd, k, p);
    int64_t x = k + (r.carry ? 1 : 0);
    e_style = x >= p || x < -4;
    precision = e_style ? p - 1 : p - 1 - x;
    if (e_style) {
      start = k;
    } else if (r.carry) {
      r = round_at(dd, start, start + precision + 1);
    } else {
      // Without a carry the cut is the same: the f-style run is the same digits after
      // start - k leading zeros.
      int64_t shift = start - k;
      r.digits += shift;
      r.last_non9 += shift;
      if (r.last_nonzero >= 0) r.last_nonzero += shift;
      if (r.kept > 0 && r.digits <= kKept) {
        bn_memmove(r.digit + shift, r.digit, static_cast<size_t>(r.kept));
        bn_memset(r.digit, '0', static_cast<size_t>(shift));
        r.kept += shift;
      } else {
        r.kept = 0;
      }
    }
  } else {
    r = round_at(dd, start, e_style ? precision + 1 : start + precision + 1);
  }

  int64_t whole = e_style ? 1 : start + 1 + (r.carry ? 1 : 0);
  int64_t shown = e_style ? precision + 1 : r.digits;
  if (trim) {
    int64_t needed = r.last_nonzero + 1;
    shown = needed > whole ? needed : whole;
  }
  bool point = directive.alt || shown > whole;
  char exp_text[12];
  size_t exp_len = 0;
  if (e_style) {
    exp_text[0] = directive.conv == 'E' || directive.conv == 'G' ? 'E' : 'e';
    exp_len = 1 + exponent_text(k + (r.carry ? 1 : 0), 2, exp_text + 1);
  }
  size_t body = static_cast<size_t>(shown) + (point ? 1 : 0) + exp_len;
  size_t after = open_field(sink, directive, sign, sign_len, body, true);
  put_digits(sink, dd, start, r, whole, point, shown);
  sink.write(exp_text, exp_len);
  sink.fill(' ', after);
}

const char kLowerHex[] = "0123456789abcdef";
const char kUpperHex[] = "0123456789ABCDEF";

// a A of the finite value m × 2^e, whose lowest frac_bits bits are the hexadecimal fraction
// digits (13 of a double; 15 of a long double, whose first digit holds 4 bits).
void put_hex(Sink& sink, const Directive& directive, const char* sign, size_t sign_len, uint64_t m, int e, int frac_bits) {
  bool upper = directive.conv == 'A';
  int digits = frac_bits / 4;
  uint64_t frac_mask = (static_cast<uint64_t>(1) << frac_bits) - 1;
  int64_t exponent = m == 0 ? 0 : e + frac_bits;
  int64_t shown = digits;
  if (!directive.has_precision) {
    while (shown > 0 && ((m >> (4 * (digits - shown))) & 0xf) == 0) shown--;
  } else if (directive.precision < static_cast<size_t>(digits)) {
    shown = static_cast<int64_t>(directive.precision);
    int drop = 4 * (digits - static_cast<int>(shown));
    uint64_t kept = m >> drop;
    uint64_t rest = m & ((static_cast<uint64_t>(1) << drop) - 1);
    uint64_t half = static_cast<uint64_t>(1) << (drop - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) kept++;
    // A carry out of the first digit 0xf gives 0x10: written as 1 with the exponent raised.
    if ((kept >> (frac_bits - drop)) > 15) {
      m = static_cast<uint64_t>(1) << frac_bits;
      exponent += 4;
    } else {
      m = kept << drop;
    }
  } else {
    shown = static_cast<int64_t>(directive.precision);
  }
  const char* alphabet = upper ? kUpperHex : kLowerHex;
  char text[24];
  size_t n = 0;
  text[n++] = alphabet[m >> frac_bits];
  bool point = shown > 0 || directive.alt;
  if (point) text[n++] = '.';
  int64_t real = shown < digits ? shown : digits;
  uint64_t frac = m & frac_mask;
  for (int64_t i = 0; i < real; i++) text[n++] = alphabet[(frac >> (4 * (digits - 1 - i))) & 0xf];
  char exp_text[12];
  exp_text[0] = upper ? 'P' : 'p';
  size_t exp_len = 1 + exponent_text(exponent, 1, exp_text + 1);

  char prefix[3];
  size_t plen = 0;
  if (sign_len > 0) prefix[plen++] = sign[0];
  prefix[plen++] = '0';
  prefix[plen++] = upper ? 'X' : 'x';
  size_t body = n + static_cast<size_t>(shown - real) + exp_len;
  size_t after = open_field(sink, directive, prefix, plen, body, true);
  sink.write(text, n);
  sink.fill('0', static_cast<size_t>(shown - real));
  sink.write(exp_text, exp_len);
  sink.fill(' ', after);
}

size_t sign_of(const Directive& directive, bool negative, char* out) {
  if (negative) out[0] = '-';
  else if (directive.plus) out[0] = '+';
  else if (directive.space) out[0] = ' ';
  else return 0;
  return 1;
}

void put_special(Sink& sink, const Directive& directive, bool negative, bool nan) {
  char text[4];
  size_t n = sign_of(directive, negative, text);
  bool upper = directive.conv >= 'A' && directive.conv <= 'Z';
  const char* word = nan ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
  bn_memcpy(text + n, word, 3);
  size_t after = open_field(sink, directive, "", 0, n + 3, false);
  sink.write(text, n + 3);
  sink.fill(' ', after);
}

void put_finite(Sink& sink, const Directive& directive, bool negative, uint64_t m, int e, int frac_bits) {
  char sign[1];
  size_t sign_len = sign_of(directive, negative, sign);
  if ((directive.conv | 0x20) == 'a') put_hex(sink, directive, sign, sign_len, m, e, frac_bits);
  else put_decimal(sink, directive, sign, sign_len, m, e);
}

}  // namespace

void put_double(Sink& sink, const Directive& directive, double value) {
  uint64_t bits;
  bn_memcpy(&bits, &value, sizeof bits);
  bool negative = (bits >> 63) != 0;
  int exp = static_cast<int>((bits >> 52) & 0x7ff);
  uint64_t frac = bits & ((static_cast<uint64_t>(1) << 52) - 1);
  if (exp == 0x7ff) {
    put_special(sink, directive, negative, frac != 0);
    return;
  }
  uint64_t m = exp == 0 ? frac : frac | (static_cast<uint64_t>(1) << 52);
  put_finite(sink, directive, negative, m, exp == 0 ? -1074 : exp - 1075, 52);
}

// x87 extended: 64 bits with an explicit integer bit, then sign and a 15-bit exponent.
void put_long_double(Sink& sink, const Directive& directive, long double value) {
  unsigned char bytes[sizeof(long double)];
  bn_memcpy(bytes, &value, sizeof bytes);
  uint64_t m;
  uint16_t sign_exp;
  bn_memcpy(&m, bytes, 8);
  bn_memcpy(&sign_exp, bytes + 8, 2);
  bool negative = (sign_exp >> 15) != 0;
  int exp = sign_exp & 0x7fff;
  bool integer_bit = (m >> 63) != 0;
  // A non-zero exponent without the integer bit (unnormals, pseudo-infinities and pseudo-NaNs)
  // is no valid number: printed as NaN, as the processor treats it.
  if (exp == 0x7fff || (exp != 0 && !integer_bit)) {
    put_special(sink, directive, negative, exp != 0x7fff || !integer_bit || (m << 1) != 0);
    return;
  }
  put_finite(sink, directive, negative, m, (exp == 0 ? 1 : exp) - 16383 - 63, 60);
}

}  // namespace bn::fmt
