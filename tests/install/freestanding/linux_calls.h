/* How the install test's freestanding programs show their result and stop when run on Linux,
   where no boot host is: the two system calls, made directly. Everything else they use is the
   archive's own. Reads the same in C and C++. */
#ifndef BN_TEST_LINUX_CALLS_H
#define BN_TEST_LINUX_CALLS_H

static inline void linux_write(int fd, const void* bytes, unsigned long count) {
  long result;
  __asm__ volatile("syscall" : "=a"(result) : "a"(1L), "D"((long)fd), "S"(bytes), "d"(count) : "rcx", "r11", "memory");
  (void)result;
}

__attribute__((noreturn)) static inline void linux_exit(int status) {
  __asm__ volatile("syscall" : : "a"(60L), "D"((long)status) : "rcx", "r11", "memory");
  __builtin_unreachable();
}

/* The entry point of a program linked with -e host_start: the kernel enters with the stack
   16-byte aligned, not as after a call, so the compiler realigns it. */
#define HOST_START __attribute__((force_align_arg_pointer, noreturn)) void host_start(void)

#endif
