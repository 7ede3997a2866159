// The C stream calls beside the file layer's own (runtime/bnfs.h): bytes and lines, buffering
// requests, temporary files. Streams are BNFSFile; -1 is C's EOF.
#pragma once
#include <stddef.h>

#include "runtime/bnfs.h"

#ifdef __cplusplus
extern "C" {
#endif

// "__bnfs_tmp" and up to 10 digits, and the terminator.
#define BN_L_TMPNAM 21
#define BN_TMP_MAX 238328

// Buffering modes setvbuf accepts (the values of the C library on Linux).
#define BN_IOFBF 0
#define BN_IOLBF 1
#define BN_IONBF 2

int bn_fputc(int c, BNFSFile* stream);
int bn_fputs(const char* s, BNFSFile* stream);
// Through bn_stdout; EOF while no host has assigned it.
int bn_puts(const char* s);
int bn_putchar(int c);
// At most size - 1 bytes, up to and including a line feed; null when the end came first.
char* bn_fgets(char* s, int size, BNFSFile* stream);
// From bn_stdin; EOF while no host has assigned it.
int bn_getchar(void);

// Every stream is held whole in memory: a buffering request is accepted and changes nothing.
int bn_setvbuf(BNFSFile* stream, char* buffer, int mode, size_t size);
void bn_setbuf(BNFSFile* stream, char* buffer);
void bn_rewind(BNFSFile* stream);
// "s: text of bn_errno" and a line feed on bn_stderr.
void bn_perror(const char* s);

// A store name no file has now, in s (BN_L_TMPNAM bytes) or in one static buffer when s is
// null; null when none could be found.
char* bn_tmpnam(char* s);
// A new stream ("w+") on such a name; the file is removed from the store when the stream is
// closed, and its content is never stored at close.
BNFSFile* bn_tmpfile(void);

#ifdef __cplusplus
}
#endif
