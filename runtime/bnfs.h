// The bnfs file layer: a small stdio-like interface over the host's file store. A file is held
// whole in memory while open; read-only opens read the host's bytes in place; a written file
// goes back to the host in one store when it is flushed or closed. "__bnfs_stdin",
// "__bnfs_stdout" and "__bnfs_stderr" open console streams instead of files.
#pragma once
#include <stddef.h>
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct BNFSFile BNFSFile;

// Longest name the layer takes: a stream stores its file under the name it keeps, so longer
// names are refused at open (BN_EINVAL) rather than cut.
#define BNFS_NAME_MAX 240

// The reserved names that open the console streams instead of files (compared exactly).
#define BNFS_STDIN_NAME "__bnfs_stdin"
#define BNFS_STDOUT_NAME "__bnfs_stdout"
#define BNFS_STDERR_NAME "__bnfs_stderr"

// The largest file the host's store holds: its byte counts are 32-bit, so a file of 4 GiB or
// more is refused whole (at the store, and by the writers before they open anything), never
// stored cut.
#define BNFS_FILE_SIZE_MAX 0xFFFFFFFFu

// Where bnfs_fseek counts from (the values of C's SEEK_SET, SEEK_CUR and SEEK_END).
#define BNFS_SEEK_SET 0
#define BNFS_SEEK_CUR 1
#define BNFS_SEEK_END 2

// Error code of the last failing operation (BN_ENOENT, BN_EIO, BN_ENOMEM or BN_EINVAL of
// crt/errno.h); never cleared by the layer.
extern int bn_errno;

// The standard streams, null at start; the library never assigns them. The freestanding
// archive exports them as stdin, stdout and stderr.
extern BNFSFile* bn_stdin;
extern BNFSFile* bn_stdout;
extern BNFSFile* bn_stderr;

BNFSFile* bnfs_fopen(const char* path, const char* mode);
BNFSFile* bnfs_freopen(const char* path, const char* mode, BNFSFile* stream);
int bnfs_fclose(BNFSFile* stream);
size_t bnfs_fread(void* dst, size_t size, size_t count, BNFSFile* stream);
int bnfs_getc(BNFSFile* stream);
int bnfs_ungetc(int c, BNFSFile* stream);
size_t bnfs_fwrite(const void* src, size_t size, size_t count, BNFSFile* stream);
int bnfs_fseek(BNFSFile* stream, long offset, int whence);
long bnfs_ftell(BNFSFile* stream);
int bnfs_fflush(BNFSFile* stream);
int bnfs_feof(BNFSFile* stream);
int bnfs_ferror(BNFSFile* stream);
void bnfs_clearerr(BNFSFile* stream);
int bnfs_remove(const char* path);
int bnfs_rename(const char* from, const char* to);
bool bnfs_read_entire_file(const char* path, uint8_t** out_data, size_t* out_size);
bool bnfs_write_entire_file(const char* path, const void* src, size_t size);

// Kept for hosts that call them; they do nothing.
int bnfs_mount_image(const void* image, size_t size);
void bnfs_unmount(void);
bool bnfs_is_mounted(void);
int bnfs_register_virtual_file(const char* name, const void* data, size_t size);
void bnfs_clear_virtual_files(void);
const uint8_t* bnfs_image_data(void);
size_t bnfs_image_size(void);
int bnfs_export_image(const char* path);

#ifdef __cplusplus
}
#endif
