// bn::vector<T>: the library's growable array (data pointer, size, capacity, in this order).
//
// Growth rules, which memory accounting and tests rely on:
//   push_back on a full vector: capacity 0 -> 4, otherwise doubled;
//   append (range insert) that does not fit: from the old capacity (4 when 0), doubled until
//     the new size fits;
//   reserve / resize above the capacity: exactly the size asked for; new elements are zero or
//     the fill value.
// Growth allocates new storage, moves the elements and releases the old storage. Storage comes
// from bn_operator_new, which halts when the host refuses; the try_ forms use bn_malloc and
// report a refusal instead, for buffers whose size a file may choose.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <new>
#include <type_traits>

#include "crt/alloc.h"

namespace bn {

template <typename T>
class vector {
 public:
  vector() = default;
  ~vector() { reset(); }

  vector(const vector& other) { copy_from(other); }
  vector& operator=(const vector& other) {
    if (this != &other) {
      reset();
      copy_from(other);
    }
    return *this;
  }
  vector(vector&& other) noexcept : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.size_ = 0;
    other.capacity_ = 0;
  }
  vector& operator=(vector&& other) noexcept {
    if (this != &other) {
      reset();
      data_ = other.data_;
      size_ = other.size_;
      capacity_ = other.capacity_;
      other.data_ = nullptr;
      other.size_ = 0;
      other.capacity_ = 0;
    }
    return *this;
  }

  T* data() { return data_; }
  const T* data() const { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }

  void push_back(const T& value) {
    if (size_ == capacity_) {
      // value may live inside this vector: copy it before the storage moves.
      T copy(value);
      regrow(capacity_ == 0 ? 4 : capacity_ * 2);
      new (data_ + size_) T(static_cast<T&&>(copy));
    } else {
      new (data_ + size_) T(value);
    }
    size_++;
  }
  void push_back(T&& value) {
    if (size_ == capacity_) {
      T moved(static_cast<T&&>(value));
      regrow(capacity_ == 0 ? 4 : capacity_ * 2);
      new (data_ + size_) T(static_cast<T&&>(moved));
    } else {
      new (data_ + size_) T(static_cast<T&&>(value));
    }
    size_++;
  }

  // Appends count elements copied from first (inserting a range at the end).
  void append(const T* first, size_t count) {
    if (count == 0) return;
    size_t need = size_ + count;
    if (need > capacity_) {
      size_t cap = capacity_ == 0 ? 4 : capacity_;
      while (cap < need) cap *= 2;
      regrow(cap);
    }
    for (size_t i = 0; i < count; i++) new (data_ + size_ + i) T(first[i]);
    size_ = need;
  }

  void reserve(size_t n) {
    if (n > capacity_) regrow(n);
  }

  void resize(size_t n) { resize(n, T()); }
  void resize(size_t n, const T& fill) {
    if (n > capacity_) regrow(n);
    for (size_t i = size_; i < n; i++) new (data_ + i) T(fill);
    shrink_size(n);
  }

  // For byte-like T whose every new element the caller writes: no fill.
  void resize_for_overwrite(size_t n) {
    static_assert(std::is_trivial<T>::value, "resize_for_overwrite needs a trivial type");
    if (n > capacity_) regrow(n);
    size_ = n;
  }

  // Fallible forms: false (and the vector unchanged) when the host refuses the storage or the
  // byte count would overflow.
  bool try_reserve(size_t n) {
    if (n <= capacity_) return true;
    return try_regrow(n);
  }
  bool try_resize(size_t n) {
    if (!try_reserve(n)) return false;
    resize(n);
    return true;
  }
  bool try_resize_for_overwrite(size_t n) {
    if (!try_reserve(n)) return false;
    resize_for_overwrite(n);
    return true;
  }

  // Size 0, storage kept.
  void clear() { shrink_size(0); }
  // Size 0 and the storage released.
  void reset() {
    shrink_size(0);
    if (data_ != nullptr) bn_operator_delete(data_);
    data_ = nullptr;
    capacity_ = 0;
  }

  void swap(vector& other) {
    T* d = data_;
    size_t s = size_;
    size_t c = capacity_;
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = d;
    other.size_ = s;
    other.capacity_ = c;
  }

 private:
  static bool bytes_for(size_t n, size_t& bytes) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) return false;
    bytes = n * sizeof(T);
    return true;
  }

  void move_into(T* fresh) {
    for (size_t i = 0; i < size_; i++) {
      new (fresh + i) T(static_cast<T&&>(data_[i]));
      data_[i].~T();
    }
    if (data_ != nullptr) bn_operator_delete(data_);
  }

  void regrow(size_t cap) {
    size_t bytes = 0;
    if (!bytes_for(cap, bytes)) bn_abort();
    T* fresh = static_cast<T*>(bn_operator_new(bytes));
    move_into(fresh);
    data_ = fresh;
    capacity_ = cap;
  }

  bool try_regrow(size_t cap) {
    size_t bytes = 0;
    if (!bytes_for(cap, bytes)) return false;
    T* fresh = static_cast<T*>(bn_malloc(bytes == 0 ? 1 : bytes));
    if (fresh == nullptr) return false;
    move_into(fresh);
    data_ = fresh;
    capacity_ = cap;
    return true;
  }

  void shrink_size(size_t n) {
    for (size_t i = n; i < size_; i++) data_[i].~T();
    size_ = n;
  }

  void copy_from(const vector& other) {
    if (other.size_ == 0) return;
    regrow(other.size_);
    for (size_t i = 0; i < other.size_; i++) new (data_ + i) T(other.data_[i]);
    size_ = other.size_;
  }

  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// A view of bytes owned by someone else.
struct ByteSpan {
  const uint8_t* data;
  uint64_t size;
};

}  // namespace bn
