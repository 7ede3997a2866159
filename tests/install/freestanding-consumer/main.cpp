// Tells a PNG signature through the archive's C++ interface, and says so.
#include "codec/image.h"
#include "linux_calls.h"

#if !BN_FREESTANDING
#error "bnimage::freestanding must define BN_FREESTANDING for its users"
#endif

extern "C" HOST_START;

extern "C" HOST_START {
  static const char kLine[] = "freestanding C++: a PNG signature\n";
  if (bn::png::detect_format(bn::png::kSignature, sizeof bn::png::kSignature) != bn::png::Png) linux_exit(1);
  linux_write(1, kLine, sizeof kLine - 1);
  linux_exit(0);
}
