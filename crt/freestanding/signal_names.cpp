// Standard names of the signal functions (freestanding build only): the definitions of
// crt/include/signal.h's declarations.
#include "crt/include/signal.h"
#include "crt/signal.h"

extern "C" {
bn_signal_handler signal(int number, bn_signal_handler handler) { return bn_signal(number, handler); }
int raise(int number) { return bn_raise(number); }
}  // extern "C"
