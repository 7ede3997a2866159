/*
 * Holds the storage of the error number, zero at startup.
 */
#include "crt/errno.h"

extern "C" {
int bn_errno = 0;
}
