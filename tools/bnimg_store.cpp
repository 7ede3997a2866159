// The bridge between the real file system and the simulated store. An input file is read once,
// straight into the store (the host's memory, as on the boot machine), and decoded there in
// place; an output file is written by the library's saver through its file layer into the
// store, copied out once, and removed. So a conversion holds the pixels and one file at a time.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "codec/refusal.h"
#include "crt/alloc.h"
#include "crt/string.h"
#include "host/sim_host.h"
#include "runtime/bnfs_file.h"
#include "tools/bnimg.h"
#include "tools/bnimg_inspect.h"

namespace bnimg {

const char kStandardStream[] = "-";

namespace {

std::string g_budget_text;

std::string errno_text(int error) { return std::strerror(error); }

// Reads a stream of unknown length (standard input, a pipe) whole.
bool read_stream(int fd, std::vector<uint8_t>& out, std::string& error) {
  uint8_t chunk[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = "cannot read: " + errno_text(errno);
      return false;
    }
    out.insert(out.end(), chunk, chunk + n);
    if (out.size() > BNFS_FILE_SIZE_MAX) {
      error = "too large: the host's file store holds files below 4 GiB";
      return false;
    }
  }
}

// Reads count bytes at to; false at an error or an early end.
bool read_exactly(int fd, uint8_t* to, uint64_t count, std::string& error) {
  while (count > 0) {
    const size_t want = count < (1u << 30) ? static_cast<size_t>(count) : (1u << 30);
    const ssize_t n = read(fd, to, want);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? "cannot read: " + errno_text(errno) : "cannot read: the file became shorter while it was read";
      return false;
    }
    to += n;
    count -= static_cast<uint64_t>(n);
  }
  return true;
}

// The file at path (or standard input) into the store under name: a regular file straight into
// its place there, a stream through a buffer of its own.
bool store_input(const std::string& path, const std::string& name, std::string& error) {
  bnhost::SimHost& host = bnhost::SimHost::instance();
  const bool standard = path == kStandardStream;
  const int fd = standard ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read: " + errno_text(errno);
    return false;
  }
  struct stat st;
  bool ok = fstat(fd, &st) == 0;
  if (!ok) error = "cannot read: " + errno_text(errno);
  if (ok && S_ISDIR(st.st_mode)) {
    error = "cannot read: it is a directory";
    ok = false;
  }
  if (ok && S_ISREG(st.st_mode)) {
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size > BNFS_FILE_SIZE_MAX) {
      error = "too large: the host's file store holds files below 4 GiB";
      ok = false;
    } else if (size == 0) {
      error = "empty file";
      ok = false;
    } else {
      ok = read_exactly(fd, host.create_file(name, static_cast<uint32_t>(size)), size, error);
      if (!ok) host.remove_file(name);
    }
  } else if (ok) {
    std::vector<uint8_t> bytes;
    ok = read_stream(fd, bytes, error);
    if (ok && bytes.empty()) {
      error = "empty file";
      ok = false;
    }
    if (ok) host.put_file(name, bytes);
  }
  if (!standard) close(fd);
  return ok;
}

// Gives a stored file's bytes back at once: no stream reads them, and the next file stored
// may take their place.
void discard(const std::string& name) { bnhost::SimHost::instance().do_remove(name.c_str()); }

std::string memory_hint(uint64_t refused_before) {
  bnhost::SimHost& host = bnhost::SimHost::instance();
  if (host.stats().refused == refused_before) return "";
  return " (the simulated host refused memory; its budget is " + budget_text() + ", see --memory)";
}

// "PNG, BMP, TGA or XCF", in the order of the formats' codes.
std::string format_list(bool upper) {
  std::string list;
  int count = 0;
  while (bn::png::format_of_code(count + 1) != nullptr) count++;
  for (int code = 1; code <= count; code++) {
    if (code > 1) list += code == count ? " or " : ", ";
    std::string name = bn::png::format_of_code(code)->name;
    for (char& c : name) c = upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    list += name;
  }
  return list;
}

// A netpbm PAM (RGB_ALPHA), built in one block that the file layer takes over, as the
// library's writers hand over theirs.
bool save_pam(const char* name, const bn::png::Image& image) {
  char header[128];
  const int n = std::snprintf(header, sizeof(header), "P7\nWIDTH %u\nHEIGHT %u\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
                              image.width, image.height);
  const size_t size = static_cast<size_t>(n) + image.pixels.size();
  uint8_t* block = static_cast<uint8_t*>(bn_malloc(size));
  if (block == nullptr) return false;
  std::memcpy(block, header, static_cast<size_t>(n));
  if (!image.pixels.empty()) std::memcpy(block + n, image.pixels.data(), image.pixels.size());
  BNFSFile* f = bnfs_fopen(name, "wb");
  if (f == nullptr) {
    bn_free(block);
    return false;
  }
  const bool ok = bnfs_fwrite_owned(block, size, f) == size;
  return bnfs_fclose(f) == 0 && ok;
}

// The stored file's bytes to path, or to standard output.
std::string copy_out(const std::string& path, const uint8_t* data, uint64_t size) {
  const bool standard = path == kStandardStream;
  FILE* f = standard ? stdout : std::fopen(path.c_str(), "wb");
  if (f == nullptr) return "cannot write: " + errno_text(errno);
  const bool written = std::fwrite(data, 1, size, f) == size;
  const bool closed = standard ? std::fflush(f) == 0 : std::fclose(f) == 0;
  if (!written || !closed) return "cannot write: " + errno_text(errno);
  return "";
}

}  // namespace

std::string shown_input(const std::string& path) { return path == kStandardStream ? "standard input" : path; }
std::string shown_output(const std::string& path) { return path == kStandardStream ? "standard output" : path; }

void set_budget_text(const std::string& typed) { g_budget_text = typed; }

std::string budget_text() {
  // A plain number was typed in bytes.
  if (!g_budget_text.empty()) {
    const bool digits = g_budget_text.find_first_not_of("0123456789") == std::string::npos;
    return digits ? g_budget_text + " bytes" : g_budget_text;
  }
  char text[40];
  bn::png::format_size(bnhost::SimHost::instance().budget(), text, sizeof text);
  return text;
}

std::string refusal_text(const bn::png::Refusal& refusal, const std::string& detected) {
  const char* format = detected.empty() ? nullptr : detected.c_str();
  std::string text(bn::png::format_refusal(refusal, format, nullptr, 0), '\0');
  bn::png::format_refusal(refusal, format, &text[0], text.size() + 1);
  if (bn::png::is_allocation_refusal(refusal)) text += " (the simulated host's budget is " + budget_text() + ", see --memory)";
  return text;
}

std::string store_name(const std::string& path, const char* fallback) {
  if (path == kStandardStream) return fallback;
  std::string base = std::filesystem::path(path).filename().string();
  if (base.empty() || base.size() > 200) return fallback;
  return base;
}

LoadResult load_image(const std::string& path, bn::png::Image& image, bool structure) {
  LoadResult r;
  const std::string name = store_name(path, "input");
  if (!store_input(path, name, r.error)) return r;
  bnhost::SimHost& host = bnhost::SimHost::instance();
  HostFileInfo info = {};
  host.do_lookup(name.c_str(), &info);
  const uint8_t* bytes = static_cast<const uint8_t*>(host.host_pointer(info.address));
  r.format = bn::png::format_of_bytes(bytes, info.size);
  const uint64_t refused = host.stats().refused;
  bn::png::Refusal reason;
  if (r.format != nullptr) {
    std::unique_ptr<Structure> walk;
    if (structure) walk.reset(new Structure(*r.format));
    r.ok = bn::png::load_memory(bytes, info.size, image);
    // Copied at once: the record belongs to the library and the next load replaces it.
    const bn::png::Refusal* refusal = r.ok ? nullptr : bn_last_refusal();
    if (refusal != nullptr) reason = *refusal;
    if (walk) r.structure = walk->text();
  }
  discard(name);
  if (r.ok) return r;
  if (r.format == nullptr) r.error = "not a recognised image (" + format_list(true) + ")";
  else if (reason.reason != nullptr) r.error = refusal_text(reason, r.format->name);
  // A site that records no reason yet: only what the tool can see for itself.
  else r.error = std::string("recognised as ") + r.format->name + " but could not be decoded" + memory_hint(refused);
  return r;
}

bool target_named(const std::string& name, Target& target) {
  if (name == "pam" || name == "PAM") {
    target = Target{nullptr, "pam"};
    return true;
  }
  const bn::png::FormatEntry* format = bn::png::format_named(name.c_str());
  if (format == nullptr) return false;
  target = Target{format, format->name};
  return true;
}

std::string target_names() {
  std::string list = format_list(false);
  const size_t last = list.rfind(" or ");
  if (last != std::string::npos) list.replace(last, 4, ", ");
  return list + " or pam";
}

std::string save_image(const std::string& path, const Target& target, const bn::png::Image& image) {
  bnhost::SimHost& host = bnhost::SimHost::instance();
  const std::string name = store_name(path, "output");
  const char* n = name.c_str();
  const uint64_t refused = host.stats().refused;
  bn_errno = 0;
  bool ok;
  if (target.format != nullptr) {
    ok = target.format->save(n, image.pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height));
  } else {
    ok = save_pam(n, image);
  }
  if (!ok) {
    // The writer's own reason, as for a load; else what the file layer says of the store.
    discard(name);
    const bn::png::Refusal* refusal = target.format != nullptr ? bn_last_refusal() : nullptr;
    if (refusal != nullptr) return refusal_text(*refusal, target.name);
    std::string why = std::string("could not be written as ") + target.name;
    if (bn_errno != 0) why += std::string(": ") + bn_strerror(bn_errno);
    return why + memory_hint(refused);
  }
  HostFileInfo info = {};
  if (!host.do_lookup(n, &info)) return "the written file is missing from the store";
  const std::string error = copy_out(path, static_cast<const uint8_t*>(host.host_pointer(info.address)), info.size);
  discard(name);
  return error;
}

}  // namespace bnimg
