/* Streams over the boot host's file store: a file is held whole in memory while open and goes
   back to the store when it is flushed or closed. stdin, stdout and stderr are null until the
   host assigns them (for example to fopen("__bnfs_stdout", "w")). */
#ifndef BN_LIBC_STDIO_H
#define BN_LIBC_STDIO_H
#include "_bn_cdefs.h"

typedef struct BNFSFile FILE;
typedef long long fpos_t;

#define EOF (-1)
#define BUFSIZ 8192
#define FILENAME_MAX 241 /* store names of up to 240 bytes and the terminator */
#define FOPEN_MAX 16
#define L_tmpnam 21
#define TMP_MAX 238328
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2
#define _IOFBF 0
#define _IOLBF 1
#define _IONBF 2

__BN_BEGIN_DECLS
extern FILE* stdin;
extern FILE* stdout;
extern FILE* stderr;
#define stdin stdin
#define stdout stdout
#define stderr stderr

FILE* fopen(const char* path, const char* mode);
FILE* freopen(const char* path, const char* mode, FILE* stream);
int fclose(FILE* stream);
int fflush(FILE* stream);
/* Accepted and without effect: every stream is held whole in memory. */
int setvbuf(FILE* stream, char* buffer, int mode, size_t size);
void setbuf(FILE* stream, char* buffer);
size_t fread(void* dst, size_t size, size_t count, FILE* stream);
size_t fwrite(const void* src, size_t size, size_t count, FILE* stream);
int fseek(FILE* stream, long offset, int whence);
long ftell(FILE* stream);
void rewind(FILE* stream);
int feof(FILE* stream);
int ferror(FILE* stream);
void clearerr(FILE* stream);
void perror(const char* s);
int remove(const char* path);
int rename(const char* from, const char* to);
/* A store file under a fresh name, removed when the stream is closed. */
FILE* tmpfile(void);
char* tmpnam(char* s);

int fgetc(FILE* stream);
int getc(FILE* stream);
int getchar(void);
int ungetc(int c, FILE* stream);
char* fgets(char* s, int size, FILE* stream);
int fputc(int c, FILE* stream);
int putc(int c, FILE* stream);
int putchar(int c);
int fputs(const char* s, FILE* stream);
int puts(const char* s);

int printf(const char* format, ...) __BN_PRINTF(1, 2);
int fprintf(FILE* stream, const char* format, ...) __BN_PRINTF(2, 3);
int sprintf(char* buffer, const char* format, ...) __BN_PRINTF(2, 3);
int snprintf(char* buffer, size_t size, const char* format, ...) __BN_PRINTF(3, 4);
int vprintf(const char* format, __builtin_va_list args) __BN_PRINTF(1, 0);
int vfprintf(FILE* stream, const char* format, __builtin_va_list args) __BN_PRINTF(2, 0);
int vsprintf(char* buffer, const char* format, __builtin_va_list args) __BN_PRINTF(2, 0);
int vsnprintf(char* buffer, size_t size, const char* format, __builtin_va_list args) __BN_PRINTF(3, 0);
__BN_END_DECLS

#endif
