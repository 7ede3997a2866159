/*
 * Holds files in memory as an array of entries sorted by name, each with its own copy of the name
 * and the bytes. lookup hands out the address of those bytes, so replaced or removed contents are
 * normally retired instead of freed, and take reclaims them when an allocation fails. load_archive
 * fills the array through store and then clears the stored marks, which leaves write_back with
 * just the files the session stored.
 */
#include "boot/host/store.h"

#include "boot/kernel/libc.h"

#include "runtime/host.h"

namespace boot {
namespace {
const int kFirstCapacity = 64;

int compare_names(const char* a, const char* b) {
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
  while (*x != 0 && *x == *y) x++, y++;
  // Bytes compare unsigned, so a UTF-8 lead byte sorts after every ASCII one.
  return *x - *y;
}

// Strips what an archive made with `find .` puts in front of names.
const char* archive_name(const char* name) {
  while (name[0] == '.' && name[1] == '/') name += 2;
  while (name[0] == '/') name++;
  // "./a/b.lua" becomes "a/b.lua"; "./" becomes empty, which load_archive skips.
  return name;
}
}  // namespace

// Binary search over [low, high). Without a match it returns where name would go: "b" among "a"
// and "c" gives 1.
int Store::find(const char* name, bool* found) const {
  int low = 0, high = count_;
  while (low < high) {
    const int mid = low + (high - low) / 2;
    const int c = compare_names(entries_[mid].name, name);
    if (c == 0) {
      *found = true;
      return mid;
    }
    if (c < 0) low = mid + 1;
    else high = mid;
  }
  *found = false;
  return low;
}

// Store memory; when it runs short, the bytes of replaced and removed files are given back
// first. Until then a stream still open on such a file goes on reading what it opened.
void* Store::take(uint64_t size) {
  void* p = memory_->allocate(size);
  if (p == nullptr && retired_count_ > 0) {
    reclaim();
    p = memory_->allocate(size);
  }
  return p;
}

void Store::reclaim() {
  // Addresses that lookup gave out earlier for these contents are invalid from here on.
  for (int i = 0; i < retired_count_; i++) memory_->release(retired_[i]);
  retired_count_ = 0;
}

bool Store::retire(uint8_t* bytes) {
  if (retired_count_ == retired_capacity_) {
    const int capacity = retired_capacity_ == 0 ? kFirstCapacity : retired_capacity_ * 2;
    bool valid;
    // Grown directly from memory_, not through take, so reclaim cannot run over the list while it
    // is being enlarged.
    void* p = memory_->reallocate(retired_, static_cast<uint64_t>(capacity) * sizeof(uint8_t*), &valid);
    if (p == nullptr) {
      memory_->release(bytes);  // nowhere to keep it: give it back now
      return false;
    }
    retired_ = static_cast<uint8_t**>(p);
    retired_capacity_ = capacity;
  }
  retired_[retired_count_++] = bytes;
  return true;
}

bool Store::grow_index() {
  if (count_ < capacity_) return true;
  const int capacity = capacity_ == 0 ? kFirstCapacity : capacity_ * 2;
  // The array moves, so Entry pointers go stale but indexes hold; store relies on that for i.
  void* p = take(static_cast<uint64_t>(capacity) * sizeof(Entry));
  if (p == nullptr) return false;
  if (count_ > 0) memcpy(p, entries_, static_cast<size_t>(count_) * sizeof(Entry));
  memory_->release(entries_);
  entries_ = static_cast<Entry*>(p);
  capacity_ = capacity;
  return true;
}

bool Store::lookup(const char* name, HostFileInfo* info) const {
  if (name == nullptr || info == nullptr) return false;
  bool found;
  const int i = find(name, &found);
  if (!found) return false;
  // The address field has 32 bits, so the store's memory has to lie below 4 GiB.
  info->address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(entries_[i].bytes));
  info->size = entries_[i].size;
  return true;
}

bool Store::store(const char* name, const void* bytes, uint32_t count) {
  if (name == nullptr || name[0] == '\0' || (bytes == nullptr && count > 0)) return false;
  const size_t name_length = strnlen(name, kMaxName + 1);
  if (name_length > kMaxName) return false;
  // The copy is taken before the entry is touched, so running out of memory here leaves an
  // existing file in place.
  uint8_t* copy = static_cast<uint8_t*>(take(count));
  if (copy == nullptr) return false;
  if (count > 0) memcpy(copy, bytes, count);
  bool found;
  int i = find(name, &found);
  if (found) {
    retire(entries_[i].bytes);
  } else {
    char* kept_name = static_cast<char*>(take(name_length + 1));
    // Both steps that can fail come before the shift, so a failure only has to give back the two
    // blocks.
    if (kept_name == nullptr || !grow_index()) {
      memory_->release(kept_name);
      memory_->release(copy);
      return false;
    }
    memcpy(kept_name, name, name_length + 1);
    // Opens slot i: with 5 entries and i = 2, three move up by one. The regions overlap, hence
    // memmove.
    memmove(entries_ + i + 1, entries_ + i, static_cast<size_t>(count_ - i) * sizeof(Entry));
    count_++;
    entries_[i].name = kept_name;
  }
  entries_[i].bytes = copy;
  entries_[i].size = count;
  entries_[i].stored = true;
  return true;
}

bool Store::remove(const char* name) {
  if (name == nullptr) return false;
  bool found;
  const int i = find(name, &found);
  if (!found) return false;
  retire(entries_[i].bytes);
  // The name is freed at once, unlike the bytes, so a pointer got from name() must not be used
  // after this.
  memory_->release(entries_[i].name);
  memmove(entries_ + i, entries_ + i + 1, static_cast<size_t>(count_ - i - 1) * sizeof(Entry));
  count_--;
  return true;
}

const char* Store::name(int i) const { return i >= 0 && i < count_ ? entries_[i].name : nullptr; }

bool Store::load_archive(ByteView archive, const char** reason) {
  if (archive.data == nullptr) return true;  // no module: an empty store
  CpioReader reader(archive);
  CpioEntry e;
  for (;;) {
    const CpioStep step = reader.next(&e);
    if (step == CpioStep::End) break;
    if (step == CpioStep::Broken) {
      *reason = "the store's archive is broken (not cpio newc, or cut short)";
      return false;
    }
    const char* name = archive_name(e.name);
    if (!e.regular || name[0] == '\0') continue;
    // Sizes are kept in 32 bits. A name that occurs twice in the archive ends up with the later
    // contents.
    if (e.size > 0xFFFFFFFFull || !store(name, e.data, static_cast<uint32_t>(e.size))) {
      *reason = "the store's archive does not fit in the store";
      return false;
    }
  }
  for (int i = 0; i < count_; i++) entries_[i].stored = false;
  return true;
}

uint32_t Store::write_back(CpioSink sink) const {
  uint32_t written = 0;
  for (int i = 0; i < count_; i++) {
    if (!entries_[i].stored) continue;
    // Numbers run from 1 over the files written and the trailer takes the next: three files get 1,
    // 2 and 3, the trailer 4.
    cpio_write_file(sink, ++written, entries_[i].name, entries_[i].bytes, entries_[i].size);
  }
  cpio_write_trailer(sink, written + 1);
  return written;
}

}  // namespace boot
