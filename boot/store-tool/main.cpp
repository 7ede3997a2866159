// bnboot-store: the build machine's side of the boot machine's store, for boot/run.
//   bnboot-store pack PACK [--arguments FILE] [--script FILE] [INPUT | --input INPUT | --text TEXT]...
//       the input files and folders (and the script) as the pack the store is filled from;
//       exit status 2, with a message naming it, when one of them cannot be a store file.
//       With --arguments, the script's arguments into FILE, each ended by a NUL byte: an
//       INPUT's files by their store names, each TEXT as it is, in the order given (--input:
//       an input that is none of them)
//   bnboot-store journal FILE SIZE
//       a new journal file of SIZE bytes (K, M, G; a power of two), all zeros
//   bnboot-store apply JOURNAL FOLDER
//       the session's files as the journal holds them, written into FOLDER; prints on
//       standard output how the machine stopped: "ended STATUS", "running" (it never said),
//       or "none" (it never set the journal up); exit status 1 when a file is lost
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "boot/host/options.h"
#include "boot/store-tool/inputs.h"
#include "boot/store-tool/journal_reader.h"
#include "boot/store-tool/messages.h"
#include "boot/store-tool/output.h"
#include "boot/store-tool/pack_writer.h"
#include "boot/store/layout.h"

namespace {

const int kUsage = 2;

// One of the script's arguments: a text, or the input item of that index.
struct Word {
  std::string text;
  int item;
};

int usage() {
  std::fprintf(stderr,
               "usage: bnboot-store pack PACK [--arguments FILE] [--script FILE] [INPUT | --input INPUT | --text TEXT]...\n"
               "       bnboot-store journal FILE SIZE\n"
               "       bnboot-store apply JOURNAL FOLDER\n");
  return kUsage;
}

// The script's arguments, each ended by a NUL byte: a text as it is, an input item as the
// names of its files in the store.
bool write_arguments(const std::string& path, const std::vector<Word>& words, const boot::Inputs& in) {
  std::string bytes;
  for (const Word& w : words) {
    if (w.item < 0) {
      bytes += w.text + '\0';
    } else {
      for (const std::string& name : in.item_names[static_cast<size_t>(w.item)]) bytes += name + '\0';
    }
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  const bool ok = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f != nullptr && std::fclose(f) != 0) return false;
  return ok;
}

int pack(int argc, char** argv) {
  if (argc < 1) return usage();
  const std::string path = argv[0];
  std::string arguments_path;
  std::vector<std::string> items;
  std::vector<Word> words;
  bool options = true;
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    const bool value = i + 1 < argc;
    if (options && arg == "--") {
      options = false;
    } else if (options && value && (arg == "--script" || arg == "--input")) {
      items.push_back(argv[++i]);
    } else if (options && value && arg == "--text") {
      words.push_back({argv[++i], -1});
    } else if (options && value && arg == "--arguments") {
      arguments_path = argv[++i];
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      return usage();
    } else {
      words.push_back({"", static_cast<int>(items.size())});
      items.push_back(arg);
    }
  }
  const boot::Inputs in = boot::gather_inputs(items);
  for (const std::string& note : in.notes) boot::say(note);
  if (!in.error.empty()) {
    boot::say(in.error);
    return kUsage;
  }
  std::string error;
  if (!boot::write_pack(path, in.files, &error)) {
    boot::say(error);
    return 1;
  }
  if (!arguments_path.empty() && !write_arguments(arguments_path, words, in)) {
    boot::say("cannot write " + boot::quoted(arguments_path) + ": " + std::strerror(errno));
    return 1;
  }
  return 0;
}

int journal(int argc, char** argv) {
  uint64_t size = 0;
  if (argc != 2 || !boot::parse_size(argv[1], &size)) return usage();
  if (!boot::journal_size_ok(size)) {
    boot::say("the journal's size must be a power of two from 1M to 4G");
    return kUsage;
  }
  const int fd = open(argv[0], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0 || close(fd) != 0) {
    boot::say("cannot make the journal " + boot::quoted(argv[0]) + ": " + std::strerror(errno));
    return 1;
  }
  return 0;
}

// The journal file's bytes, mapped; an empty view when it has none.
boot::ByteView map_journal(const char* path) {
  boot::ByteView view;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size > 0) {
    void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED) {
      view.data = static_cast<const uint8_t*>(p);
      view.size = static_cast<uint64_t>(st.st_size);
    }
  }
  if (fd >= 0) close(fd);
  return view;
}

int apply(int argc, char** argv) {
  if (argc != 2) return usage();
  const boot::ByteView view = map_journal(argv[0]);
  const boot::JournalReading reading = boot::read_journal(view);
  for (const std::string& line : reading.problems) boot::say(line);
  const boot::OutputResult result = boot::write_output(argv[1], reading.files);
  for (const std::string& line : result.problems) boot::say(line);
  if (result.written > 0) {
    boot::say(std::to_string(result.written) + (result.written == 1 ? " file" : " files") +
              " of the session written into " + boot::quoted(argv[1]));
  }
  if (!reading.found) std::printf("none\n");
  else if (reading.ended) std::printf("ended %d\n", reading.status);
  else std::printf("running\n");
  return reading.lost || !result.problems.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  if (command == "pack") return pack(argc - 2, argv + 2);
  if (command == "journal") return journal(argc - 2, argv + 2);
  if (command == "apply") return apply(argc - 2, argv + 2);
  return usage();
}
