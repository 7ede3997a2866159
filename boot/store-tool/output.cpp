#include "boot/store-tool/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "boot/store-tool/messages.h"

namespace boot {
namespace {

const size_t kChunk = 8 << 20;  // progress is told between chunks
const int kTemporaryTries = 100;
const std::chrono::seconds kProgressEvery(1);

class Progress {
 public:
  Progress(const std::string& folder, const std::vector<SessionFile>& files) : folder_(folder), files_(files.size()) {
    for (const SessionFile& f : files) total_ += f.size;
  }
  void advance(uint64_t bytes) {
    done_ += bytes;
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < kProgressEvery || now - said_ < kProgressEvery) return;
    said_ = now;
    say("writing the session's files into " + quoted(folder_) + ": " + std::to_string(file_) + " of " +
        std::to_string(files_) + " files, " + std::to_string(done_ >> 20) + " of " + std::to_string(total_ >> 20) + " MiB");
  }
  void next_file() { file_++; }

 private:
  std::string folder_;
  size_t files_;
  size_t file_ = 0;
  uint64_t total_ = 0, done_ = 0;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now(), said_ = start_;
};

bool write_all(int fd, const uint8_t* p, uint64_t size, Progress* progress) {
  while (size > 0) {
    const size_t piece = size < kChunk ? static_cast<size_t>(size) : kChunk;
    const ssize_t n = write(fd, p, piece);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<uint64_t>(n);
    progress->advance(static_cast<uint64_t>(n));
  }
  return true;
}

// Why part, which would not open as a folder, is none (after the name of it).
std::string why_not_a_folder(int dir, const std::string& part) {
  const int error = errno;
  struct stat st;
  if (fstatat(dir, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(st.st_mode)) return " is a symbolic link there (never followed)";
    if (!S_ISDIR(st.st_mode)) return " is there and is not a folder";
  }
  return std::string(": ") + std::strerror(error);
}

// The folder of name's last component, made as needed, opened under root; -1 with *why.
int open_parent(int root, const std::string& name, std::string* leaf, std::string* why) {
  int dir = dup(root);
  size_t begin = 0;
  for (size_t slash; dir >= 0 && (slash = name.find('/', begin)) != std::string::npos; begin = slash + 1) {
    const std::string part = name.substr(begin, slash - begin);
    if (mkdirat(dir, part.c_str(), 0777) != 0 && errno != EEXIST) {
      *why = "cannot make the folder " + quoted(name.substr(0, slash)) + ": " + std::strerror(errno);
    }
    const int sub = openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0 && why->empty()) *why = quoted(name.substr(0, slash)) + why_not_a_folder(dir, part);
    close(dir);
    dir = sub;
  }
  *leaf = name.substr(begin);
  return dir;
}

// A new file of a name no one uses, beside the one it will become.
int create_temporary(int dir, std::string* name) {
  static std::mt19937_64 random(std::random_device{}());
  for (int i = 0; i < kTemporaryTries; i++) {
    char text[32];
    std::snprintf(text, sizeof(text), ".bnboot-%016llx", static_cast<unsigned long long>(random()));
    const int fd = openat(dir, text, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) {
      *name = text;
      return fd;
    }
  }
  return -1;
}

std::string write_one(int root, const SessionFile& f, Progress* progress) {
  std::string leaf, why;
  const int dir = open_parent(root, f.name, &leaf, &why);
  if (dir < 0) return why;
  std::string temporary;
  const int fd = create_temporary(dir, &temporary);
  if (fd < 0) {
    why = std::string("cannot create a file beside it: ") + std::strerror(errno);
    close(dir);
    return why;
  }
  const struct timespec times[2] = {{f.time, 0}, {f.time, 0}};
  bool ok = write_all(fd, f.data, f.size, progress);
  if (!ok) why = std::string("cannot write it: ") + std::strerror(errno);
  if (ok && futimens(fd, times) != 0) why = std::string("cannot date it: ") + std::strerror(errno), ok = false;
  if (close(fd) != 0 && ok) why = std::string("cannot write it: ") + std::strerror(errno), ok = false;
  if (ok && renameat(dir, temporary.c_str(), dir, leaf.c_str()) != 0) {
    why = errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST ? "a folder of that name is there"
                                                                    : std::string("cannot put it in place: ") + std::strerror(errno);
    ok = false;
  }
  if (!ok) unlinkat(dir, temporary.c_str(), 0);
  close(dir);
  return why;
}

}  // namespace

OutputResult write_output(const std::string& folder, const std::vector<SessionFile>& files) {
  OutputResult result;
  if (files.empty()) return result;
  mkdir(folder.c_str(), 0777);
  const int root = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) {
    result.problems.push_back("cannot open the output folder " + quoted(folder) + ": " + std::strerror(errno));
    return result;
  }
  Progress progress(folder, files);
  for (const SessionFile& f : files) {
    progress.next_file();
    const std::string why = write_one(root, f, &progress);
    if (why.empty()) result.written++;
    else result.problems.push_back("cannot write " + quoted(f.name) + " into " + quoted(folder) + ": " + why);
  }
  close(root);
  return result;
}

}  // namespace boot
