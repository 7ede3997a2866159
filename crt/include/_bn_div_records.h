/* The records div, ldiv, lldiv and imaxdiv answer: div_t and its kin of stdlib.h and
   inttypes.h, and the library's own bn_div_t and its kin, so the two are one type. */
#ifndef BN_LIBC_DIV_RECORDS_H
#define BN_LIBC_DIV_RECORDS_H

struct __bn_div {
  int quot;
  int rem;
};
struct __bn_ldiv {
  long quot;
  long rem;
};
struct __bn_lldiv {
  long long quot;
  long long rem;
};
struct __bn_imaxdiv {
  __INTMAX_TYPE__ quot;
  __INTMAX_TYPE__ rem;
};

#endif
