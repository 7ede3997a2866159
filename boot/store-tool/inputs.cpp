#include "boot/store-tool/inputs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>

#include "boot/store-tool/messages.h"
#include "boot/store/name_rule.h"
#include "runtime/bnfs.h"

namespace boot {
namespace {

Input input_of(const std::string& name, const std::string& path, const struct stat& st) {
  return {name, path, static_cast<uint64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec), st.st_dev, st.st_ino};
}

std::string real_path(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return "";
  std::string out = resolved;
  std::free(resolved);
  return out;
}

bool inside(const std::string& path, const std::string& root) {
  return root == "/" ? path.size() > 1 : path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                                             path[root.size()] == '/';
}

struct Walk {
  std::string folder;  // as given
  std::string root;    // its real path
  Inputs* out;
};

// A link inside the folder: taken when it leads to a file inside the folder.
void take_link(const Walk& w, const std::string& name, const std::string& path) {
  const std::string target = real_path(path);
  struct stat st;
  if (target.empty() || stat(target.c_str(), &st) != 0) {
    w.out->notes.push_back("left out " + quoted(path) + ": a symbolic link to nothing");
  } else if (!inside(target, w.root)) {
    w.out->notes.push_back("left out " + quoted(path) + ": a symbolic link to outside " + quoted(w.folder));
  } else if (!S_ISREG(st.st_mode)) {
    w.out->notes.push_back("left out " + quoted(path) + ": a symbolic link to something not a file");
  } else {
    w.out->files.push_back(input_of(name, target, st));
  }
}

// The folder open at fd, whose files are named prefix + their name.
bool walk(const Walk& w, int fd, const std::string& prefix, const std::string& path) {
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    w.out->error = "cannot read the folder " + quoted(path) + ": " + std::strerror(errno);
    return false;
  }
  std::vector<std::string> names;
  while (const dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  }
  bool ok = true;
  for (size_t i = 0; ok && i < names.size(); i++) {
    const std::string& entry = names[i];
    const std::string entry_path = path + "/" + entry;
    struct stat st;
    if (fstatat(dirfd(dir), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      w.out->error = "cannot read " + quoted(entry_path) + ": " + std::strerror(errno);
      ok = false;
    } else if (S_ISREG(st.st_mode)) {
      w.out->files.push_back(input_of(prefix + entry, entry_path, st));
    } else if (S_ISDIR(st.st_mode)) {
      const int sub = openat(dirfd(dir), entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) {
        w.out->error = "cannot read the folder " + quoted(entry_path) + ": " + std::strerror(errno);
        ok = false;
      } else {
        ok = walk(w, sub, prefix + entry + "/", entry_path);
      }
    } else if (S_ISLNK(st.st_mode)) {
      take_link(w, prefix + entry, entry_path);
    } else {
      w.out->notes.push_back("left out " + quoted(entry_path) + ": not a regular file");
    }
  }
  closedir(dir);
  return ok;
}

bool gather_item(const std::string& item, Inputs* out) {
  struct stat st;
  if (stat(item.c_str(), &st) != 0) {
    out->error = errno == ENOENT ? "no such file: " + quoted(item) : "cannot read " + quoted(item) + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    const int fd = open(item.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      out->error = "cannot read the folder " + quoted(item) + ": " + std::strerror(errno);
      return false;
    }
    const Walk w = {item, real_path(item), out};
    return walk(w, fd, "", item);
  }
  if (!S_ISREG(st.st_mode)) {
    out->error = quoted(item) + " is neither a file nor a folder";
    return false;
  }
  std::string name = item;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  out->files.push_back(input_of(name, item, st));
  return true;
}

bool same_file(const Input& a, const Input& b) { return a.device == b.device && a.inode == b.inode; }

// Every name one the store takes, once, and never both a file and a folder.
bool check_names(Inputs* in) {
  std::vector<Input>& files = in->files;
  std::stable_sort(files.begin(), files.end(), [](const Input& a, const Input& b) { return a.name < b.name; });
  std::vector<Input> kept;
  for (const Input& f : files) {
    if (!kept.empty() && kept.back().name == f.name) {
      if (same_file(kept.back(), f)) continue;
      in->error = "two inputs would both be " + quoted(f.name) + " in the store: " + quoted(kept.back().path) + " and " +
                  quoted(f.path);
      return false;
    }
    if (const char* why = store_name_refusal(f.name.c_str())) {
      in->error = "cannot put " + quoted(f.path) + " in the store as " + quoted(f.name) + ": " + why;
      return false;
    }
    if (f.size > BNFS_FILE_SIZE_MAX) {
      in->error = "cannot put " + quoted(f.path) + " in the store: it is larger than the store's files can be (4 GiB)";
      return false;
    }
    kept.push_back(f);
  }
  std::set<std::string> names;
  for (const Input& f : kept) names.insert(f.name);
  for (const Input& f : kept) {
    for (size_t i = f.name.find('/'); i != std::string::npos; i = f.name.find('/', i + 1)) {
      if (names.count(f.name.substr(0, i))) {
        in->error = "cannot put " + quoted(f.path) + " in the store as " + quoted(f.name) + ": " +
                    quoted(f.name.substr(0, i)) + " is a file of the store too";
        return false;
      }
    }
  }
  files = kept;
  return true;
}

}  // namespace

Inputs gather_inputs(const std::vector<std::string>& items) {
  Inputs in;
  for (const std::string& item : items) {
    const size_t first = in.files.size();
    if (!gather_item(item, &in)) return in;
    std::vector<std::string> names;
    for (size_t i = first; i < in.files.size(); i++) names.push_back(in.files[i].name);
    std::sort(names.begin(), names.end());
    in.item_names.push_back(names);
  }
  check_names(&in);
  return in;
}

}  // namespace boot
