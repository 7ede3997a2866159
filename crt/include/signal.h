/* The boot machine delivers no signals: signal() answers SIG_ERR and raise() fails. */
#ifndef BN_LIBC_SIGNAL_H
#define BN_LIBC_SIGNAL_H
#include "_bn_cdefs.h"

typedef int sig_atomic_t;

#define SIG_DFL ((void (*)(int))0)
#define SIG_IGN ((void (*)(int))1)
#define SIG_ERR ((void (*)(int))-1)

#define SIGINT 2
#define SIGILL 4
#define SIGABRT 6
#define SIGFPE 8
#define SIGSEGV 11
#define SIGTERM 15

__BN_BEGIN_DECLS
void (*signal(int number, void (*handler)(int)))(int);
int raise(int number);
__BN_END_DECLS

#endif
