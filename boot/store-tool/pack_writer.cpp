#include "boot/store-tool/pack_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "boot/store-tool/messages.h"
#include "boot/store/checksum.h"
#include "boot/store/layout.h"
#include "boot/store/record.h"
#include "runtime/bnfs.h"

namespace boot {
namespace {

const size_t kChunk = 1 << 20;

bool write_all(int fd, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool pwrite_all(int fd, const void* data, size_t size, off_t offset) {
  return pwrite(fd, data, size, offset) == static_cast<ssize_t>(size);
}

// One record: header room, the name, the file's bytes as they are read, the padding; then the
// header and the magic over the room. Returns the record's size, 0 on failure.
uint64_t write_record(int out, off_t at, const Input& f, std::string* error) {
  const int in = open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    *error = "cannot read " + quoted(f.path) + ": " + std::strerror(errno);
    return 0;
  }
  uint8_t header[kRecordHeaderSize] = {};
  Fletcher64 body;
  body.update(f.name.data(), f.name.size());
  bool ok = write_all(out, header, sizeof(header)) && write_all(out, f.name.data(), f.name.size());
  std::vector<uint8_t> chunk(kChunk);
  uint64_t size = 0;
  for (ssize_t n; ok && (n = read(in, chunk.data(), chunk.size())) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || size + static_cast<uint64_t>(n) > BNFS_FILE_SIZE_MAX) {
      *error = n < 0 ? "cannot read " + quoted(f.path) + ": " + std::strerror(errno)
                     : "cannot put " + quoted(f.path) + " in the store: it grew larger than the store's files can be";
      close(in);
      return 0;
    }
    body.update(chunk.data(), static_cast<size_t>(n));
    ok = write_all(out, chunk.data(), static_cast<size_t>(n));
    size += static_cast<uint64_t>(n);
  }
  close(in);
  const uint64_t total = record_size(f.name.size(), size);
  const uint8_t zeros[kRecordAlignment] = {};
  ok = ok && write_all(out, zeros, total - kRecordHeaderSize - f.name.size() - size);
  write_record_header(header, RecordKind::Store, 0, f.time, static_cast<uint32_t>(f.name.size()), static_cast<uint32_t>(size));
  put_le64(header + kRecordBodyChecksumOffset, body.value());
  put_le32(header + kRecordMagicOffset, kRecordMagic);
  if (!ok || !pwrite_all(out, header, sizeof(header), at)) {
    *error = std::string("cannot write the store's pack: ") + std::strerror(errno);
    return 0;
  }
  return total;
}

}  // namespace

bool write_pack(const std::string& path, const std::vector<Input>& files, std::string* error) {
  const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    *error = "cannot write " + quoted(path) + ": " + std::strerror(errno);
    return false;
  }
  uint8_t header[kPackHeaderSize] = {};
  bool ok = write_all(out, header, sizeof(header));
  uint64_t size = kPackHeaderSize;
  for (size_t i = 0; ok && i < files.size(); i++) {
    const uint64_t n = write_record(out, static_cast<off_t>(size), files[i], error);
    ok = n != 0;
    size += n;
  }
  if (ok) {
    write_pack_header(header, static_cast<uint32_t>(files.size()), size);
    ok = pwrite_all(out, header, sizeof(header), 0);
    if (!ok) *error = "cannot write " + quoted(path) + ": " + std::strerror(errno);
  }
  if (close(out) != 0 && ok) {
    *error = "cannot write " + quoted(path) + ": " + std::strerror(errno);
    ok = false;
  }
  return ok;
}

}  // namespace boot
