// The input files of a session, as the store will name them: a file given by its own name
// (without its folder), a folder's files by their paths inside it. Folders are walked here,
// never through a shell or a list of lines, so a name may hold any byte. A symbolic link met
// inside a folder is followed only to a file inside that folder: nothing outside the given
// files and folders can enter.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace boot {

struct Input {
  std::string name;  // the store name
  std::string path;  // where to read it
  uint64_t size;
  int64_t time;      // its modification time, seconds since 1970
  dev_t device;
  ino_t inode;
};

struct Inputs {
  std::vector<Input> files;         // sorted by name, every name one the store takes
  std::vector<std::vector<std::string>> item_names;  // each item's files' names, sorted
  std::vector<std::string> notes;   // what was left out of a folder, and why
  std::string error;                // why the inputs cannot be the store, when they cannot
};

// The files of items (files and folders). A name the store refuses, two different files of
// one name, a file and a folder of one name, a file too large for the store, a missing or
// unreadable item: error says which and why (and the session must not start).
Inputs gather_inputs(const std::vector<std::string>& items);

}  // namespace boot
