// The logarithm core: x = 2^e m with m in [sqrt(1/2), sqrt(2)), m = c (1 + f) with c = i/64
// the nearest 64th, and log(m/c) = 2 atanh(s), s = (m - c)/(m + c), from its odd series.
#include "crt/math/kernels.h"

namespace bn::math {

// log(i/64) for i = 45..91 as hi, lo: 47 entries of 16 bytes (log(1) = 0 is entry 19).
const double kLogTable[47][2] = {
    {-0x1.68ac83e9c6a14p-2, -0x1.a64eadd740178p-58},  // 45
    {-0x1.522ae0738a3d8p-2, 0x1.8f7e9b38a6979p-57},  // 46
    {-0x1.3c25277333184p-2, 0x1.2ad27e50a8ec6p-56},  // 47
    {-0x1.269621134db92p-2, -0x1.e0efadd9db02bp-56},  // 48
    {-0x1.1178e8227e47cp-2, 0x1.0e63a5f01c691p-57},  // 49
    {-0x1.f991c6cb3b379p-3, -0x1.f665066f980a2p-57},  // 50
    {-0x1.d1037f2655e7bp-3, -0x1.60629242471a2p-57},  // 51
    {-0x1.a93ed3c8ad9e3p-3, -0x1.bcafa9de97203p-57},  // 52
    {-0x1.823c16551a3c2p-3, 0x1.1232ce70be781p-57},  // 53
    {-0x1.5bf406b543db2p-3, 0x1.1f5b44c0df7e7p-61},  // 54
    {-0x1.365fcb0159016p-3, -0x1.7d411a5b944adp-58},  // 55
    {-0x1.1178e8227e47cp-3, 0x1.0e63a5f01c691p-58},  // 56
    {-0x1.da727638446a2p-4, -0x1.401fa71733019p-58},  // 57
    {-0x1.9335e5d594989p-4, 0x1.478a85704ccb7p-58},  // 58
    {-0x1.4d3115d207eacp-4, -0x1.769f42c7842ccp-58},  // 59
    {-0x1.08598b59e3a07p-4, 0x1.dd7009902bf32p-58},  // 60
    {-0x1.894aa149fb343p-5, -0x1.a8be97660a23dp-60},  // 61
    {-0x1.0415d89e74444p-5, -0x1.c05cf1d753622p-59},  // 62
    {-0x1.0205658935847p-6, -0x1.27c8e8416e71fp-60},  // 63
    {0x0.0p+0, 0x0.0p+0},  // 64
    {0x1.fc0a8b0fc03e4p-7, -0x1.83092c59642a1p-62},  // 65
    {0x1.f829b0e783300p-6, 0x1.33e3f04f1ef23p-60},  // 66
    {0x1.77458f632dcfcp-5, 0x1.18d3ca87b9296p-59},  // 67
    {0x1.f0a30c01162a6p-5, 0x1.85f325c5bbacdp-59},  // 68
    {0x1.341d7961bd1d1p-4, -0x1.b599f227becbbp-58},  // 69
    {0x1.6f0d28ae56b4cp-4, -0x1.906d99184b992p-58},  // 70
    {0x1.a926d3a4ad563p-4, 0x1.942f48aa70ea9p-58},  // 71
    {0x1.e27076e2af2e6p-4, -0x1.61578001e0162p-60},  // 72
    {0x1.0d77e7cd08e59p-3, 0x1.9a5dc5e9030acp-57},  // 73
    {0x1.29552f81ff523p-3, 0x1.301771c407dbfp-57},  // 74
    {0x1.44d2b6ccb7d1ep-3, 0x1.9f4f6543e1f88p-57},  // 75
    {0x1.5ff3070a793d4p-3, -0x1.bc60efafc6f6ep-58},  // 76
    {0x1.7ab890210d909p-3, 0x1.be36b2d6a0608p-59},  // 77
    {0x1.9525a9cf456b4p-3, 0x1.d904c1d4e2e26p-57},  // 78
    {0x1.af3c94e80bff3p-3, -0x1.398cff3641985p-58},  // 79
    {0x1.c8ff7c79a9a22p-3, -0x1.4f689f8434012p-57},  // 80
    {0x1.e27076e2af2e6p-3, -0x1.61578001e0162p-59},  // 81
    {0x1.fb9186d5e3e2bp-3, -0x1.caaae64f21acbp-57},  // 82
    {0x1.0a324e27390e3p-2, 0x1.7dcfde8061c03p-56},  // 83
    {0x1.1675cababa60ep-2, 0x1.ce63eab883717p-61},  // 84
    {0x1.22941fbcf7966p-2, -0x1.76f5eb09628afp-56},  // 85
    {0x1.2e8e2bae11d31p-2, -0x1.8f4cdb95ebdf9p-56},  // 86
    {0x1.3a64c556945eap-2, -0x1.c68651945f97cp-57},  // 87
    {0x1.4618bc21c5ec2p-2, 0x1.f42decdeccf1dp-56},  // 88
    {0x1.51aad872df82dp-2, 0x1.3927ac19f55e3p-59},  // 89
    {0x1.5d1bdbf5809cap-2, 0x1.4236383dc7fe1p-56},  // 90
    {0x1.686c81e9b14afp-2, -0x1.ddea0f7f58e3dp-57},  // 91
};

namespace {

constexpr int kLogTableFirst = 45;
constexpr uint64_t kSqrt2Mantissa = 0x6a09e667f3bcdull;  // mantissa field of sqrt(2)

}  // namespace

LogDd log_parts(double x) {
  int e = 0;
  if (exponent_field(x) == 0) {  // subnormal: scale into the normal range first
    x *= 0x1p54;
    e = -54;
  }
  uint64_t ix = bits_of(x);
  e += static_cast<int>(ix >> 52) - kExponentBias;
  uint64_t mantissa = ix & kMantissaMask;
  double m;
  if (mantissa >= kSqrt2Mantissa) {
    e += 1;
    m = from_bits(mantissa | (static_cast<uint64_t>(kExponentBias - 1) << 52));
  } else {
    m = from_bits(mantissa | (static_cast<uint64_t>(kExponentBias) << 52));
  }
  int i = static_cast<int>(m * 64 + 0.5);
  double c = i * (1.0 / 64);
  double d = m - c;  // exact: m and c are within a factor of 2
  // s = d / (m + c) in double-double; |s| < 2^-7.5
  Dd sum = two_sum(m, c);
  double sh = d / sum.hi;
  Dd p = two_prod(sh, sum.hi);
  double sl = (((d - p.hi) - p.lo) - sh * sum.lo) / sum.hi;
  // 2 atanh(s) = 2s + 2s^3/3 + ... + 2s^9/9; the next term is below 2^-78 of the first.
  double z = sh * sh;
  double tail = sh * z * (2.0 / 3 + z * (2.0 / 5 + z * (2.0 / 7 + z * (2.0 / 9))));
  const double* logc = kLogTable[i - kLogTableFirst];
  Dd a = two_sum(logc[0], 2 * sh);
  a.lo += logc[1] + 2 * sl + tail;
  return {e, fast_two_sum(a.hi, a.lo)};
}

Dd log_dd(double x) {
  LogDd p = log_parts(x);
  double ed = p.e;
  Dd a = two_sum(ed * kLn2Hi42, p.logm.hi);  // ed * kLn2Hi42 is exact
  a.lo += p.logm.lo + ed * kLn2Lo42;
  return fast_two_sum(a.hi, a.lo);
}

}  // namespace bn::math
