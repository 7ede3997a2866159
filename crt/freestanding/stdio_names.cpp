// Standard names of the stream functions (freestanding build only), as crt/include/stdio.h
// declares them: FILE is BNFSFile, and the file layer's functions serve under C's names.
// stdin, stdout and stderr are aliases defined beside bn_stdin (runtime/bnfs_files.cpp).
#include <stddef.h>

#include "crt/include/stdio.h"
#include "crt/stdio.h"
#include "runtime/bnfs.h"

extern "C" {
// The stream is the same BNFSFile that bnfs_fopen returns, so C's names and the bnfs_ names can be
// mixed on one stream.
BNFSFile* fopen(const char* path, const char* mode) { return bnfs_fopen(path, mode); }
BNFSFile* freopen(const char* path, const char* mode, BNFSFile* stream) { return bnfs_freopen(path, mode, stream); }
int fclose(BNFSFile* stream) { return bnfs_fclose(stream); }
// The result counts complete items, not bytes: 10 remaining bytes read with size 4 give 2, and a
// short count needs feof or ferror to tell the end from a failure.
size_t fread(void* dst, size_t size, size_t count, BNFSFile* stream) { return bnfs_fread(dst, size, count, stream); }
size_t fwrite(const void* src, size_t size, size_t count, BNFSFile* stream) {
  return bnfs_fwrite(src, size, count, stream);
}
int fseek(BNFSFile* stream, long offset, int whence) { return bnfs_fseek(stream, offset, whence); }
long ftell(BNFSFile* stream) { return bnfs_ftell(stream); }
void rewind(BNFSFile* stream) { bn_rewind(stream); }
int fflush(BNFSFile* stream) { return bnfs_fflush(stream); }
int feof(BNFSFile* stream) { return bnfs_feof(stream); }
int ferror(BNFSFile* stream) { return bnfs_ferror(stream); }
void clearerr(BNFSFile* stream) { bnfs_clearerr(stream); }
int remove(const char* path) { return bnfs_remove(path); }
int rename(const char* from, const char* to) { return bnfs_rename(from, to); }
int setvbuf(BNFSFile* stream, char* buffer, int mode, size_t size) { return bn_setvbuf(stream, buffer, mode, size); }
void setbuf(BNFSFile* stream, char* buffer) { bn_setbuf(stream, buffer); }
BNFSFile* tmpfile(void) { return bn_tmpfile(); }
char* tmpnam(char* s) { return bn_tmpnam(s); }
void perror(const char* s) { bn_perror(s); }

// fgetc and getc share one function; the int result keeps EOF distinct from byte 255, a difference
// lost once it is stored in a char.
int fgetc(BNFSFile* stream) { return bnfs_getc(stream); }
int getc(BNFSFile* stream) { return bnfs_getc(stream); }
int getchar(void) { return bn_getchar(); }
int ungetc(int c, BNFSFile* stream) { return bnfs_ungetc(c, stream); }
// size includes the terminator, so 5 reads at most four characters; a newline kept at the end
// shows that the line was complete.
char* fgets(char* s, int size, BNFSFile* stream) { return bn_fgets(s, size, stream); }
int fputc(int c, BNFSFile* stream) { return bn_fputc(c, stream); }
int putc(int c, BNFSFile* stream) { return bn_fputc(c, stream); }
int putchar(int c) { return bn_putchar(c); }
// fputs writes the string as it stands, whereas puts adds a newline, so the two are not
// interchangeable on stdout.
int fputs(const char* s, BNFSFile* stream) { return bn_fputs(s, stream); }
int puts(const char* s) { return bn_puts(s); }
}  // extern "C"
