#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "codec/refusal.h"
#include "crt/string.h"
#include "host/sim_host.h"
#include "runtime/bnfs.h"
#include "tools/bnimg.h"

namespace bnimg {
namespace {

const char* format_name(int code) {
  switch (code) {
    case bn::png::Png: return "png";
    case bn::png::Bmp: return "bmp";
    case bn::png::Tga: return "tga";
    case bn::png::Xcf: return "xcf";
    default: return "";
  }
}

bool read_real_file(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = "cannot read: it is a directory";
    return false;
  }
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    error = std::string("cannot read: ") + std::strerror(errno);
    return false;
  }
  uint8_t chunk[1 << 16];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) {
    out.insert(out.end(), chunk, chunk + n);
    if (out.size() > BNFS_FILE_SIZE_MAX) break;
  }
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    error = "cannot read: i/o error";
    return false;
  }
  if (out.size() > BNFS_FILE_SIZE_MAX) {
    error = "too large: the host's file store holds files below 4 GiB";
    return false;
  }
  return true;
}

std::string memory_hint(uint64_t refused_before) {
  bnhost::SimHost& host = bnhost::SimHost::instance();
  if (host.stats().refused == refused_before) return "";
  char text[160];
  std::snprintf(text, sizeof(text), " (the simulated host refused memory; its budget is %llu bytes, see --memory)",
                static_cast<unsigned long long>(host.budget()));
  return text;
}

// Writes a netpbm PAM (RGB_ALPHA) through the library's file layer, like the library's own
// writers do.
bool save_pam(const char* name, const bn::png::Image& image) {
  char header[128];
  int n = std::snprintf(header, sizeof(header), "P7\nWIDTH %u\nHEIGHT %u\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
                        image.width, image.height);
  BNFSFile* f = bnfs_fopen(name, "wb");
  if (f == nullptr) return false;
  bool ok = bnfs_fwrite(header, 1, static_cast<size_t>(n), f) == static_cast<size_t>(n) &&
            bnfs_fwrite(image.pixels.data(), 1, image.pixels.size(), f) == image.pixels.size();
  return bnfs_fclose(f) == 0 && ok;
}

}  // namespace

std::string refusal_text(const bn::png::Refusal& refusal, const std::string& detected) {
  const char* format = detected.empty() ? nullptr : detected.c_str();
  std::string text(bn::png::format_refusal(refusal, format, nullptr, 0), '\0');
  bn::png::format_refusal(refusal, format, &text[0], text.size() + 1);
  if (bn::png::is_allocation_refusal(refusal)) {
    char note[160];
    std::snprintf(note, sizeof(note), " (the simulated host's budget is %llu bytes, see --memory)",
                  static_cast<unsigned long long>(bnhost::SimHost::instance().budget()));
    text += note;
  }
  return text;
}

std::string store_name(const std::string& path, const char* fallback) {
  std::string base = std::filesystem::path(path).filename().string();
  if (base.empty() || base.size() > 200) return fallback;
  return base;
}

LoadResult load_image(const std::string& path, bn::png::Image& image) {
  LoadResult r;
  if (!read_real_file(path, r.bytes, r.error)) {
    r.bytes.clear();
    return r;
  }
  if (r.bytes.empty()) {
    r.error = "empty file";
    return r;
  }
  bnhost::SimHost& host = bnhost::SimHost::instance();
  const std::string name = store_name(path, "input");
  host.put_file(name, r.bytes);
  const uint64_t refused = host.stats().refused;
  r.ok = bn::png::load_file(name.c_str(), image);
  // Copied at once: the record belongs to the library and the next load replaces it.
  const bn::png::Refusal* refusal = bn_last_refusal();
  const bool has_reason = refusal != nullptr && refusal->reason != nullptr;
  const bn::png::Refusal reason = has_reason ? *refusal : bn::png::Refusal();
  host.remove_file(name);
  r.format = format_name(bn::png::detect_format(r.bytes.data(), r.bytes.size()));
  if (!r.ok) {
    if (r.format.empty()) r.error = "not a recognised image (PNG, BMP, TGA or XCF)";
    else if (has_reason) r.error = refusal_text(reason, r.format);
    // A site that records no reason yet: only what the tool can see for itself.
    else r.error = "recognised as " + r.format + " but could not be decoded" + memory_hint(refused);
  }
  return r;
}

std::string save_image(const std::string& path, const std::string& format, const bn::png::Image& image) {
  bnhost::SimHost& host = bnhost::SimHost::instance();
  const std::string name = store_name(path, "output");
  const char* n = name.c_str();
  const int w = static_cast<int>(image.width);
  const int h = static_cast<int>(image.height);
  const uint8_t* px = image.pixels.data();
  const uint64_t refused = host.stats().refused;
  bn_errno = 0;
  bool ok = false;
  if (format == "png") ok = bn::png::save_png_rgba8_file(n, px, w, h);
  else if (format == "bmp") ok = bn::png::save_bmp_rgba8_file(n, px, w, h);
  else if (format == "tga") ok = bn::png::save_tga_rgba8_file(n, px, w, h);
  else if (format == "xcf") ok = bn::png::save_xcf_rgba8_file(n, px, w, h);
  else if (format == "pam") ok = save_pam(n, image);
  if (!ok) {
    // The writer's own reason, as for a load; else what the file layer says of the store.
    host.remove_file(name);
    const bn::png::Refusal* refusal = format != "pam" ? bn_last_refusal() : nullptr;
    if (refusal != nullptr) return refusal_text(*refusal, format);
    std::string why = "could not be written as " + format;
    if (bn_errno != 0) why += std::string(": ") + bn_strerror(bn_errno);
    return why + memory_hint(refused);
  }
  HostFileInfo info = {};
  if (!host.do_lookup(n, &info)) return "the written file is missing from the store";
  const uint8_t* data = static_cast<const uint8_t*>(host.host_pointer(info.address));
  FILE* f = std::fopen(path.c_str(), "wb");
  std::string error;
  if (f == nullptr) {
    error = std::string("cannot write: ") + std::strerror(errno);
  } else {
    bool written = std::fwrite(data, 1, info.size, f) == info.size;
    if (std::fclose(f) != 0 || !written) error = std::string("cannot write: ") + std::strerror(errno);
  }
  host.remove_file(name);
  return error;
}

}  // namespace bnimg
