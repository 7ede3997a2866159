#include "boot/host/store.h"

#include <string.h>

#include "boot/store/layout.h"
#include "boot/store/name_rule.h"
#include "boot/store/record.h"
#include "runtime/host.h"

namespace boot {
namespace {
const int kFirstCapacity = 64;

// Orders entry against the first length bytes of key as unsigned bytes; 0 when entry starts
// with them.
int compare_prefix(const char* entry, const char* key, size_t length) {
  const unsigned char* e = reinterpret_cast<const unsigned char*>(entry);
  const unsigned char* k = reinterpret_cast<const unsigned char*>(key);
  for (size_t i = 0; i < length; i++) {
    if (e[i] != k[i]) return e[i] == 0 ? -1 : e[i] - k[i];
  }
  return 0;
}
}  // namespace

void Store::init(Allocator* memory, Journal* journal, int64_t (*clock)()) {
  memory_ = memory;
  journal_ = journal;
  clock_ = clock;
}

int Store::lower_bound(const char* key, size_t length) const {
  int low = 0, high = count_;
  while (low < high) {
    const int mid = low + (high - low) / 2;
    if (compare_prefix(entries_[mid].name, key, length) < 0) low = mid + 1;
    else high = mid;
  }
  return low;
}

bool Store::has_prefix(int i, const char* key, size_t length) const {
  return i < count_ && compare_prefix(entries_[i].name, key, length) == 0;
}

bool Store::is_file(const char* key, size_t length) const {
  const int i = lower_bound(key, length);
  return has_prefix(i, key, length) && entries_[i].name[length] == '\0';
}

int Store::find(const char* name, bool* found) const {
  const size_t length = strlen(name);
  const int i = lower_bound(name, length);
  *found = has_prefix(i, name, length) && entries_[i].name[length] == '\0';
  return i;
}

const char* Store::refusal(const char* name) const {
  const char* spelling = store_name_refusal(name);
  if (spelling != nullptr) return spelling;
  const size_t length = strlen(name);
  for (size_t i = 0; i < length; i++) {
    if (name[i] == '/' && is_file(name, i)) return "a folder on the way is a file of the store";
  }
  char folder[kStoreNameMax + 2];
  memcpy(folder, name, length);
  folder[length] = '/';
  if (has_prefix(lower_bound(folder, length + 1), folder, length + 1)) return "the store has a folder of that name";
  return nullptr;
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
  const int i = find(store_name_normal(name), &found);
  if (!found) return false;
  info->address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(entries_[i].bytes));
  info->size = entries_[i].size;
  return true;
}

bool Store::next_session_file(const void* context, uint64_t* cursor, JournalFile* file) {
  const Except* except = static_cast<const Except*>(context);
  const Store& s = *except->store;
  for (; *cursor < static_cast<uint64_t>(s.count_); ++*cursor) {
    const Entry& e = s.entries_[*cursor];
    if (!e.stored || static_cast<int>(*cursor) == except->index) continue;
    *file = {e.name, e.bytes, e.size, e.time};
    ++*cursor;
    return true;
  }
  return false;
}

int64_t Store::date_of(const void* bytes, uint32_t count) const {
  for (int i = 0; i < count_; i++) {
    if (entries_[i].bytes == bytes && entries_[i].size == count) return entries_[i].time;
  }
  return clock_ != nullptr ? clock_() : 0;
}

bool Store::put(const char* name, const void* bytes, uint32_t count, int64_t time, bool session) {
  uint8_t* copy = static_cast<uint8_t*>(take(count));
  if (copy == nullptr) return false;
  if (count > 0) memcpy(copy, bytes, count);
  bool found;
  const int i = find(name, &found);
  const size_t name_length = strlen(name);
  char* kept_name = nullptr;
  if (!found) {
    kept_name = static_cast<char*>(take(name_length + 1));
    if (kept_name == nullptr || !grow_index()) {
      memory_->release(kept_name);
      memory_->release(copy);
      return false;
    }
  }
  if (session && journal_ != nullptr) {
    const Except except = {this, found ? i : -1};
    if (!journal_->store(name, copy, count, time, {next_session_file, &except})) {
      memory_->release(kept_name);
      memory_->release(copy);
      return false;
    }
  }
  if (found) {
    retire(entries_[i].bytes);
  } else {
    memcpy(kept_name, name, name_length + 1);
    memmove(entries_ + i + 1, entries_ + i, static_cast<size_t>(count_ - i) * sizeof(Entry));
    count_++;
    entries_[i].name = kept_name;
  }
  entries_[i].bytes = copy;
  entries_[i].size = count;
  entries_[i].time = time;
  entries_[i].stored = session;
  return true;
}

bool Store::store(const char* name, const void* bytes, uint32_t count) {
  if (name == nullptr || (bytes == nullptr && count > 0) || refusal(name) != nullptr) return false;
  return put(name, bytes, count, date_of(bytes, count), true);
}

bool Store::remove(const char* name) {
  if (name == nullptr) return false;
  bool found;
  const int i = find(name, &found);
  if (!found) return false;
  if (entries_[i].stored && journal_ != nullptr) {
    const Except except = {this, i};
    if (!journal_->remove(name, clock_ != nullptr ? clock_() : 0, {next_session_file, &except})) return false;
  }
  retire(entries_[i].bytes);
  memory_->release(entries_[i].name);
  memmove(entries_ + i, entries_ + i + 1, static_cast<size_t>(count_ - i - 1) * sizeof(Entry));
  count_--;
  return true;
}

const char* Store::name(int i) const { return i >= 0 && i < count_ ? entries_[i].name : nullptr; }

bool Store::load_pack(ByteView view, const char** reason) {
  if (view.data == nullptr) return true;  // no module: an empty store
  uint32_t count;
  uint64_t size;
  if (!read_pack_header(view, &count, &size)) {
    *reason = "the store's input pack is broken (not a pack, or cut short)";
    return false;
  }
  const ByteView pack = {view.data, size};
  uint64_t offset = kPackHeaderSize;
  for (uint32_t n = 0; n < count; n++) {
    Record r;
    if (read_record(pack, offset, &r) != RecordStep::Found || r.kind != RecordKind::Store || r.epoch != 0) {
      *reason = "the store's input pack is broken (a file's record is cut short or does not check)";
      return false;
    }
    char name[kStoreNameMax + 1];
    memcpy(name, r.name, r.name_length);
    name[r.name_length] = '\0';
    bool twice;
    find(name, &twice);
    if (memchr(r.name, 0, r.name_length) != nullptr || twice || refusal(name) != nullptr) {
      *reason = "the store's input pack names a file the store refuses";
      return false;
    }
    if (!put(name, r.data, r.data_length, r.time, false)) {
      *reason = "the store's input does not fit in the store";
      return false;
    }
    offset += r.size;
  }
  if (offset != size) {
    *reason = "the store's input pack is broken (bytes after its last file)";
    return false;
  }
  return true;
}

}  // namespace boot
