// bnimg: look at, convert and preview images with the bnimage library. Every file goes the way
// it goes on the boot machine: into the (simulated) host's store, through the library's file
// layer and entry points, and back out.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/sim_host.h"
#include "tools/bnimg.h"

namespace {

const char kUsage[] =
    "usage: bnimg [--memory BYTES] COMMAND ARGS\n"
    "  bnimg info [-v] FILE...            format and size of each file; with -v (--verbose)\n"
    "                                     also its structure: chunks, headers, frames, layers\n"
    "  bnimg convert [--format F] IN OUT  decode IN, write OUT as png, bmp, tga, xcf or pam\n"
    "                                      (IN may also be a binary PPM, FILE.ppm)\n"
    "                                     (from OUT's extension unless --format is given)\n"
    "  bnimg view [--width N] FILE        24-bit colour preview, at most N columns wide\n"
    "  --memory BYTES   allocation budget of the simulated host, with K, M or G\n"
    "                   (default: half of this machine's memory)\n"
    "a file that does not decode gets one line on standard error with the reader's reason\n"
    "exit status: 0 success, 1 a file could not be read, decoded or written, 2 usage error\n";

const int kExitOk = 0;
const int kExitFile = 1;
const int kExitUsage = 2;

int usage_error(const std::string& message) {
  std::fprintf(stderr, "bnimg: %s (bnimg --help shows the usage)\n", message.c_str());
  return kExitUsage;
}

void file_error(const std::string& file, const std::string& message) {
  std::fprintf(stderr, "bnimg: %s: %s\n", file.c_str(), message.c_str());
}

// "123", "64K", "512M", "2G" (powers of 1024); false for anything else or 0.
bool parse_bytes(const std::string& text, uint64_t& out) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0) return false;
  std::string suffix(end);
  int shift = 0;
  if (suffix == "K" || suffix == "k") shift = 10;
  else if (suffix == "M" || suffix == "m") shift = 20;
  else if (suffix == "G" || suffix == "g") shift = 30;
  else if (!suffix.empty()) return false;
  if (v == 0 || v > (~0ull >> shift)) return false;
  out = static_cast<uint64_t>(v) << shift;
  return true;
}

uint64_t default_budget() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long page = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) return 2ull << 30;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page) / 2;
}

int terminal_columns() {
  struct winsize ws;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  const char* env = std::getenv("COLUMNS");
  if (env != nullptr && std::atoi(env) > 0) return std::atoi(env);
  return 80;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

bool known_format(const std::string& f) {
  return f == "png" || f == "bmp" || f == "tga" || f == "xcf" || f == "pam";
}

std::string extension_format(const std::string& path) {
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return lower(path.substr(dot + 1));
}

// With -v, each recognised file's structure follows its line, also when it does not decode
// (the reason then comes last, on standard error).
int cmd_info(const std::vector<std::string>& args) {
  bool verbose = false;
  std::vector<std::string> files;
  for (const std::string& arg : args) {
    if (arg == "-v" || arg == "--verbose") verbose = true;
    else if (arg.size() > 1 && arg[0] == '-') return usage_error("unknown option '" + arg + "' for info");
    else files.push_back(arg);
  }
  if (files.empty()) return usage_error("info needs at least one FILE");
  int status = kExitOk;
  for (const std::string& file : files) {
    bn::png::Image image;
    bnimg::LoadResult r = bnimg::load_image(file, image);
    if (r.ok) std::printf("%s: %s %ux%u\n", file.c_str(), r.format.c_str(), image.width, image.height);
    else if (verbose && !r.format.empty()) std::printf("%s: %s, not decoded\n", file.c_str(), r.format.c_str());
    if (verbose) std::fputs(bnimg::describe_structure(r.format, r.bytes).c_str(), stdout);
    if (!r.ok) {
      std::fflush(stdout);  // the reason line after the structure, also on a shared terminal
      file_error(file, r.error);
      status = kExitFile;
    }
  }
  return status;
}

int cmd_convert(const std::vector<std::string>& args) {
  std::string format;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); i++) {
    if (args[i] == "--format") {
      if (i + 1 >= args.size()) return usage_error("--format needs a NAME");
      format = lower(args[++i]);
      if (!known_format(format)) return usage_error("unknown format '" + format + "' (png, bmp, tga, xcf, pam)");
    } else if (args[i].size() > 1 && args[i][0] == '-' && args[i] != "-") {
      return usage_error("unknown option '" + args[i] + "' for convert");
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2) return usage_error("convert needs IN and OUT");
  const std::string& in = files[0];
  const std::string& out = files[1];
  if (format.empty()) {
    format = extension_format(out);
    if (!known_format(format)) {
      return usage_error(out + ": cannot tell the output format from its name; use --format png|bmp|tga|xcf|pam");
    }
  }
  bn::png::Image image;
  if (bnimg::is_ppm_name(in)) {
    const std::string why = bnimg::read_ppm(in, image);
    if (!why.empty()) {
      file_error(in, why);
      return kExitFile;
    }
  } else {
    bnimg::LoadResult r = bnimg::load_image(in, image);
    if (!r.ok) {
      file_error(in, r.error);
      return kExitFile;
    }
  }
  std::string error = bnimg::save_image(out, format, image);
  if (!error.empty()) {
    file_error(out, error);
    return kExitFile;
  }
  return kExitOk;
}

int cmd_view(const std::vector<std::string>& args) {
  int columns = 0;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); i++) {
    if (args[i] == "--width") {
      if (i + 1 >= args.size() || std::atoi(args[i + 1].c_str()) <= 0) return usage_error("--width needs a number of columns");
      columns = std::atoi(args[++i].c_str());
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return usage_error("unknown option '" + args[i] + "' for view");
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 1) return usage_error("view needs one FILE");
  bn::png::Image image;
  bnimg::LoadResult r = bnimg::load_image(files[0], image);
  if (!r.ok) {
    file_error(files[0], r.error);
    return kExitFile;
  }
  std::printf("%s: %s %ux%u\n", files[0].c_str(), r.format.c_str(), image.width, image.height);
  bnimg::print_preview(image, columns > 0 ? columns : terminal_columns());
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  uint64_t budget = default_budget();
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); i++) {
    if (args[i] == "--memory") {
      if (i + 1 >= args.size() || !parse_bytes(args[i + 1], budget)) {
        return usage_error("--memory needs a size in bytes, with K, M or G (e.g. 512M)");
      }
      i++;
    } else if (args[i] == "-h" || args[i] == "--help") {
      std::fputs(kUsage, stdout);
      return kExitOk;
    } else {
      rest.push_back(args[i]);
    }
  }
  if (rest.empty()) return usage_error("no command given");
  bnhost::SimHost& host = bnhost::SimHost::instance();
  host.install();
  host.set_budget(budget);
  const std::string command = rest[0];
  rest.erase(rest.begin());
  if (command == "info") return cmd_info(rest);
  if (command == "convert") return cmd_convert(rest);
  if (command == "view") return cmd_view(rest);
  return usage_error("unknown command '" + command + "'");
}
