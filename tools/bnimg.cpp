// bnimg: look at, convert and preview images with the bnimage library. Every file goes the way
// it goes on the boot machine: into the (simulated) host's store, through the library's entry
// points and file layer, and back out.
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

#ifndef BN_VERSION
#define BN_VERSION "unknown"
#endif

namespace {

const char kUsage[] =
    "usage: bnimg [--memory BYTES] COMMAND ARGS\n"
    "  bnimg info [-v] FILE...            format and size of each file; with -v (--verbose)\n"
    "                                     also its structure as the reader walked it: chunks,\n"
    "                                     headers, frames, layers\n"
    "  bnimg convert [--format F] IN OUT  decode IN, write OUT as %s\n"
    "                                     (from OUT's extension unless --format is given;\n"
    "                                     IN may also be a binary PPM, FILE.ppm)\n"
    "  bnimg view [--width N] FILE        preview, at most N columns wide: 24-bit colour on a\n"
    "                                     terminal, characters elsewhere or with NO_COLOR set\n"
    "  FILE or IN - reads standard input; OUT - writes standard output (with --format)\n"
    "  --memory BYTES   allocation budget of the simulated host, with K, M or G\n"
    "                   (default: half of this machine's memory)\n"
    "  --version        the version of bnimg and its library\n"
    "a file that does not decode gets one line on standard error with the reader's reason\n"
    "exit status: 0 success, 1 a file could not be read, decoded or written, 2 usage error\n";

// Matches the exit status line of the usage text; scripts can tell a bad command line (2) from a
// bad file (1).
const int kExitOk = 0;
const int kExitFile = 1;
const int kExitUsage = 2;

// Returns the exit status, so a caller can report and leave in one statement: return
// usage_error(...).
int usage_error(const std::string& message) {
  std::fprintf(stderr, "bnimg: %s (bnimg --help shows the usage)\n", message.c_str());
  return kExitUsage;
}

// Returns nothing, unlike usage_error: info goes on to its next file after a failure, so the
// caller chooses the status.
void file_error(const std::string& file, const std::string& message) {
  std::fprintf(stderr, "bnimg: %s: %s\n", file.c_str(), message.c_str());
}

// "123", "64K", "512M", "2G" (powers of 1024); false for anything else or 0.
bool parse_bytes(const std::string& text, uint64_t& out) {
  // strtoull would accept leading blanks and a sign, and would wrap "-1" to a huge value, so the
  // first character must be a digit.
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  char* end = nullptr;
  // strtoull sets errno on overflow but does not clear it on success, so an old value must not
  // linger here.
  errno = 0;
  unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0) return false;
  // Whatever follows the digits must be exactly one known letter or nothing: "64K" leaves "K",
  // while "64KB" leaves "KB" and is refused.
  std::string suffix(end);
  int shift = 0;
  if (suffix == "K" || suffix == "k") shift = 10;
  else if (suffix == "M" || suffix == "m") shift = 20;
  else if (suffix == "G" || suffix == "g") shift = 30;
  else if (!suffix.empty()) return false;
  // Tests before shifting, so that no high bits are lost. With G the shift is 30 and the largest
  // number accepted is 2^34 - 1. out is written only on success, so a refused text leaves the
  // caller's value alone.
  if (v == 0 || v > (~0ull >> shift)) return false;
  out = static_cast<uint64_t>(v) << shift;
  return true;
}

// Half of the physical memory, or 2 GiB when sysconf cannot tell and returns -1.
uint64_t default_budget() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long page = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) return 2ull << 30;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page) / 2;
}

// The terminal's own width comes first. When standard output is a pipe or a file the ioctl fails,
// and COLUMNS decides, then 80.
int terminal_columns() {
  struct winsize ws;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  const char* env = std::getenv("COLUMNS");
  if (env != nullptr && std::atoi(env) > 0) return std::atoi(env);
  return 80;
}

// Colour codes only for a terminal, and never when NO_COLOR is set to anything but empty.
bool colour_wanted() {
  const char* no_colour = std::getenv("NO_COLOR");
  return isatty(STDOUT_FILENO) == 1 && (no_colour == nullptr || no_colour[0] == '\0');
}

// Changes only A to Z, whatever the locale, and leaves other bytes as they are.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

// The output format a name's extension gives; false when it gives none.
bool target_of_path(const std::string& path, bnimg::Target& target) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  return bnimg::target_named(lower(path.substr(dot + 1)), target);
}

bool is_option(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// With -v, each recognised file's structure follows its line, also when it does not decode
// (the reason then comes last, on standard error).
int cmd_info(const std::vector<std::string>& args) {
  bool verbose = false;
  std::vector<std::string> files;
  for (const std::string& arg : args) {
    if (arg == "-v" || arg == "--verbose") verbose = true;
    else if (is_option(arg)) return usage_error("unknown option '" + arg + "' for info");
    else files.push_back(arg);
  }
  if (files.empty()) return usage_error("info needs at least one FILE");
  int status = kExitOk;
  for (const std::string& file : files) {
    const std::string shown = bnimg::shown_input(file);
    bn::png::Image image;
    bnimg::LoadResult r = bnimg::load_image(file, image, verbose);
    if (r.ok) std::printf("%s: %s %ux%u\n", shown.c_str(), r.format->name, image.width, image.height);
    else if (verbose && r.format != nullptr) std::printf("%s: %s, not decoded\n", shown.c_str(), r.format->name);
    std::fputs(r.structure.c_str(), stdout);
    if (!r.ok) {
      std::fflush(stdout);  // the reason line after the structure, also on a shared terminal
      file_error(shown, r.error);
      status = kExitFile;
    }
  }
  return status;
}

int cmd_convert(const std::vector<std::string>& args) {
  bnimg::Target target;
  bool format_given = false;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); i++) {
    if (args[i] == "--format") {
      if (i + 1 >= args.size()) return usage_error("--format needs a NAME");
      const std::string name = lower(args[++i]);
      if (!bnimg::target_named(name, target)) {
        return usage_error("unknown format '" + name + "' (" + bnimg::target_names() + ")");
      }
      format_given = true;
    } else if (is_option(args[i])) {
      return usage_error("unknown option '" + args[i] + "' for convert");
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2) return usage_error("convert needs IN and OUT");
  const std::string& in = files[0];
  const std::string& out = files[1];
  if (!format_given && out == bnimg::kStandardStream) {
    return usage_error("standard output has no name to tell the format by; give --format (" + bnimg::target_names() + ")");
  }
  if (!format_given && !target_of_path(out, target)) {
    return usage_error(out + ": cannot tell the output format from its name; use --format (" + bnimg::target_names() +
                       ")");
  }
  bn::png::Image image;
  if (bnimg::is_ppm_name(in)) {
    const std::string why = bnimg::read_ppm(in, image);
    if (!why.empty()) {
      file_error(in, why);
      return kExitFile;
    }
  } else {
    bnimg::LoadResult r = bnimg::load_image(in, image, false);
    if (!r.ok) {
      file_error(bnimg::shown_input(in), r.error);
      return kExitFile;
    }
  }
  const std::string error = bnimg::save_image(out, target, image);
  if (!error.empty()) {
    file_error(bnimg::shown_output(out), error);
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
    } else if (is_option(args[i])) {
      return usage_error("unknown option '" + args[i] + "' for view");
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 1) return usage_error("view needs one FILE");
  const std::string shown = bnimg::shown_input(files[0]);
  bn::png::Image image;
  bnimg::LoadResult r = bnimg::load_image(files[0], image, false);
  if (!r.ok) {
    file_error(shown, r.error);
    return kExitFile;
  }
  std::printf("%s: %s %ux%u\n", shown.c_str(), r.format->name, image.width, image.height);
  bnimg::print_preview(image, columns > 0 ? columns : terminal_columns(), colour_wanted());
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
      bnimg::set_budget_text(args[++i]);
    } else if (args[i] == "-h" || args[i] == "--help") {
      std::printf(kUsage, bnimg::target_names().c_str());
      return kExitOk;
    } else if (args[i] == "--version") {
      std::printf("bnimg %s\n", BN_VERSION);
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
