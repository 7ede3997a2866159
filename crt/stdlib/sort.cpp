// qsort as an introsort and bsearch. Elements are `size` bytes that only the comparison
// understands: they are moved by swapping bytes in place, so nothing is allocated and any size
// works.
#include <stdint.h>

#include "crt/stdlib.h"

namespace {

typedef int (*Compare)(const void*, const void*);

// Runs this short are sorted by insertion: fewer comparisons than partitioning them.
constexpr size_t kInsertionRun = 12;

void swap_elements(char* a, char* b, size_t size) {
  for (; size >= 8; size -= 8, a += 8, b += 8) {
    uint64_t x, y;
    __builtin_memcpy(&x, a, 8);
    __builtin_memcpy(&y, b, 8);
    __builtin_memcpy(a, &y, 8);
    __builtin_memcpy(b, &x, 8);
  }
  for (; size > 0; size--, a++, b++) {
    char t = *a;
    *a = *b;
    *b = t;
  }
}

struct Array {
  char* base;
  size_t size;
  Compare compare;

  char* at(size_t i) const { return base + i * size; }
  bool less(size_t i, size_t j) const { return compare(at(i), at(j)) < 0; }
  void swap(size_t i, size_t j) const { swap_elements(at(i), at(j), size); }
};

void insertion_sort(const Array& a, size_t lo, size_t hi) {
  for (size_t i = lo + 1; i <= hi; i++) {
    for (size_t j = i; j > lo && a.less(j, j - 1); j--) a.swap(j, j - 1);
  }
}

// The heap of a[lo + 0 .. lo + n): element k's children are 2k + 1 and 2k + 2.
void sift_down(const Array& a, size_t lo, size_t k, size_t n) {
  for (;;) {
    size_t child = 2 * k + 1;
    if (child >= n) return;
    if (child + 1 < n && a.less(lo + child, lo + child + 1)) child++;
    if (!a.less(lo + k, lo + child)) return;
    a.swap(lo + k, lo + child);
    k = child;
  }
}

void heap_sort(const Array& a, size_t lo, size_t hi) {
  size_t n = hi - lo + 1;
  for (size_t k = n / 2; k > 0; k--) sift_down(a, lo, k - 1, n);
  for (size_t end = n - 1; end > 0; end--) {
    a.swap(lo, lo + end);
    sift_down(a, lo, 0, end);
  }
}

// Moves the median of the first, middle and last elements to lo, as the pivot.
void median_to_front(const Array& a, size_t lo, size_t hi) {
  size_t mid = lo + (hi - lo) / 2;
  size_t m;
  if (a.less(lo, mid)) m = a.less(mid, hi) ? mid : (a.less(lo, hi) ? hi : lo);
  else m = a.less(lo, hi) ? lo : (a.less(mid, hi) ? hi : mid);
  if (m != lo) a.swap(lo, m);
}

// Partitions a[lo..hi] around the pivot at lo, both scans stopping on equal elements (so runs
// of equal keys split evenly); answers the pivot's final place.
size_t partition(const Array& a, size_t lo, size_t hi) {
  size_t i = lo, j = hi + 1;
  for (;;) {
    while (a.less(++i, lo)) {
      if (i == hi) break;
    }
    while (a.less(lo, --j)) {
      if (j == lo) break;
    }
    if (i >= j) break;
    a.swap(i, j);
  }
  a.swap(lo, j);
  return j;
}

// Sorts a[lo..hi]: the smaller side by recursion, the larger by the loop, so the stack holds at
// most log2(n) frames; past `depth` levels of partitioning the rest is heap-sorted.
void intro_sort(const Array& a, size_t lo, size_t hi, int depth) {
  while (hi - lo + 1 > kInsertionRun) {
    if (depth-- == 0) {
      heap_sort(a, lo, hi);
      return;
    }
    median_to_front(a, lo, hi);
    size_t p = partition(a, lo, hi);
    if (p - lo < hi - p) {
      if (p > lo) intro_sort(a, lo, p - 1, depth);
      lo = p + 1;
    } else {
      if (p < hi) intro_sort(a, p + 1, hi, depth);
      if (p == lo) return;
      hi = p - 1;
    }
  }
  insertion_sort(a, lo, hi);
}

}  // namespace

extern "C" void bn_qsort(void* base, size_t count, size_t size, int (*compare)(const void*, const void*)) {
  if (count < 2 || size == 0) return;
  Array a{static_cast<char*>(base), size, compare};
  int log2 = 63 - __builtin_clzll(count);
  intro_sort(a, 0, count - 1, 2 * log2);
}

extern "C" void* bn_bsearch(const void* key, const void* base, size_t count, size_t size,
                            int (*compare)(const void*, const void*)) {
  const char* lo = static_cast<const char*>(base);
  while (count > 0) {
    const char* mid = lo + (count / 2) * size;
    int c = compare(key, mid);
    if (c == 0) return const_cast<char*>(mid);
    if (c > 0) {
      lo = mid + size;
      count -= count / 2 + 1;
    } else {
      count /= 2;
    }
  }
  return nullptr;
}
