/*
 * Refuses every request; installing a handler sets bn_errno, raising does not.
 */
#include "crt/signal.h"

#include "crt/errno.h"

extern "C" bn_signal_handler bn_signal(int, bn_signal_handler) {
  bn_errno = BN_EINVAL;
  return BN_SIG_ERR;
}

extern "C" int bn_raise(int) { return -1; }
