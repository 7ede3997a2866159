// Signals: the boot machine delivers none, so handlers cannot be installed and nothing can be
// raised. The numbers are those of Linux.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define BN_SIGINT 2
#define BN_SIGILL 4
#define BN_SIGABRT 6
#define BN_SIGFPE 8
#define BN_SIGSEGV 11
#define BN_SIGTERM 15

typedef void (*bn_signal_handler)(int);
#define BN_SIG_ERR (reinterpret_cast<bn_signal_handler>(-1L))

// Always BN_SIG_ERR with bn_errno = BN_EINVAL.
bn_signal_handler bn_signal(int signal, bn_signal_handler handler);
// Always nonzero.
int bn_raise(int signal);

#ifdef __cplusplus
}
#endif
