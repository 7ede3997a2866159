// The machine check: a session in C++ against the library as a boot host links it. It shows
// that the library sees the service table and the memory map (the probe heap carves exactly
// the map's free memory, away from everything in use), that files go through the file layer
// and the store both ways, and prints one line a store file (format, size, pixel hash) with
// each converted to every format, for comparison with the hosted bnimg (convert-limit=PIXELS
// leaves larger pictures unconverted). fault=KIND makes a CPU exception instead, to show it is
// reported.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "boot/check/text.h"
#include "boot/host/image_file.h"
#include "boot/host/machine.h"
#include "codec/image.h"
#include "runtime/bnfs.h"
#include "runtime/console.h"
#include "runtime/heap.h"
#include "runtime/host.h"

extern "C" char __image_start[];
extern "C" char __kernel_end[];

namespace boot {
namespace {

const uint32_t kSlots[] = {
    offsetof(HostServiceTable, file_lookup),        offsetof(HostServiceTable, file_store),
    offsetof(HostServiceTable, file_remove),        offsetof(HostServiceTable, console_write_line),
    offsetof(HostServiceTable, console_read_line),  offsetof(HostServiceTable, allocate),
    offsetof(HostServiceTable, deallocate),         offsetof(HostServiceTable, reallocate),
};
const uint64_t kHeapFloor = 0x300000;  // the probe heap uses nothing below 3 MiB
const uint64_t kHeapHeader = 32;
const uint64_t kProbeBlock = 1 << 20;

int gFailures = 0;

void fail(const char* what, uint64_t value) {
  Line().text("FAILED: ").text(what).text(" ").hex16(value).print();
  gFailures++;
}

bool inside(const RangeSet& set, uint64_t begin, uint64_t end) {
  for (int i = 0; i < set.count(); i++) {
    if (begin >= set[i].begin && end <= set[i].end) return true;
  }
  return false;
}

bool overlaps(const RangeSet& set, uint64_t begin, uint64_t end) {
  for (int i = 0; i < set.count(); i++) {
    if (begin < set[i].end && end > set[i].begin) return true;
  }
  return false;
}

void cpuid(uint32_t leaf, uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d) {
  __asm__ volatile("cpuid" : "=a"(*a), "=b"(*b), "=c"(*c), "=d"(*d) : "a"(leaf), "c"(0));
}

// What the library's CPU-variant selection sees: the vector units and the state the kernel
// enabled for them in XCR0. With AVX2, one 256-bit instruction runs to show the state is on.
void check_cpu() {
  uint32_t a, b, c, d, max;
  cpuid(0, &max, &b, &c, &d);
  cpuid(1, &a, &b, &c, &d);
  const bool osxsave = (c >> 27) & 1, avx = (c >> 28) & 1, pclmul = (c >> 1) & 1;
  uint32_t b7 = 0, c7 = 0;
  if (max >= 7) cpuid(7, &a, &b7, &c7, &d);
  const bool avx2 = (b7 >> 5) & 1, avx512 = (b7 >> 16) & 1, vpclmul = (c7 >> 10) & 1;
  uint64_t xcr0 = 0;
  if (osxsave) {
    uint32_t low, high;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    xcr0 = static_cast<uint64_t>(high) << 32 | low;
  }
  if (avx2 && (xcr0 & 6) == 6) __asm__ volatile("vpxor %%ymm0, %%ymm0, %%ymm0; vpaddd %%ymm0, %%ymm0, %%ymm0" : : : "xmm0");
  if (avx && (xcr0 & 6) != 6) fail("AVX without its state enabled, xcr0", xcr0);
  Line line;
  line.text("cpu: xcr0 ").hex16(xcr0).text(",");
  if (pclmul) line.text(" pclmulqdq");
  if (avx) line.text(" avx");
  if (avx2) line.text(" avx2");
  if (vpclmul) line.text(" vpclmulqdq");
  if (avx512) line.text(" avx512f");
  line.print();
}

void check_table() {
  int offered = 0;
  for (uint32_t offset : kSlots) offered += bn_host_slot(offset) != 0;
  if (offered != 8) fail("services offered", static_cast<uint64_t>(offered));
  Line().text("table: ").decimal(static_cast<uint64_t>(offered)).text(" services at 0x6800").print();
}

// The map as the probe heap must read it, and what it must carve from it: every range above
// 3 MiB, 16-byte aligned, less one header.
void check_memory_map() {
  const BootMemoryMap* map = bn_host_memory_map();
  if (map->range_magic != BN_HOST_RANGE_MAGIC || map->range_count == 0) fail("range magic", map->range_magic);
  RangeSet described;
  uint64_t expected = 0, top = 0;
  for (uint32_t i = 0; i < map->range_count && i < 64; i++) {
    const uint64_t base = map->ranges[i].base, end = base + map->ranges[i].length;
    described.add(base, end);
    if (end > top) top = end;
    if (end <= kHeapFloor) continue;
    const uint64_t from = base < kHeapFloor ? kHeapFloor : base;
    const uint64_t start = (from + 15) & ~15ull;
    const uint64_t room = (end - start) & ~15ull;
    if (room >= 64) expected += room - kHeapHeader;
  }
  const uint64_t total = bn_probe_heap_total_bytes64();
  if (total != expected) fail("probe heap total", total);
  const uint64_t kernel_begin = reinterpret_cast<uintptr_t>(__image_start), kernel_end = reinterpret_cast<uintptr_t>(__kernel_end);
  for (int n = 0; n < 4; n++) {
    uint8_t* p = static_cast<uint8_t*>(bn_probe_heap_alloc(kProbeBlock));
    const uint64_t a = reinterpret_cast<uintptr_t>(p);
    if (p == nullptr || !inside(described, a - kHeapHeader, a + kProbeBlock)) fail("probe block outside the map", a);
    else if (overlaps(host_heap().regions(), a - kHeapHeader, a + kProbeBlock) ||
             overlaps(host_store().memory().regions(), a - kHeapHeader, a + kProbeBlock) ||
             (a < kernel_end && a + kProbeBlock > kernel_begin))
      fail("probe block on memory in use", a);
    else memset(p, 0xA5, kProbeBlock);  // the checks after this would see it if it were in use
  }
  Line().text("memory map: ").decimal(map->range_count).text(" ranges up to ").hex16(top).text(", ").decimal(total)
      .text(" bytes for the probe heap").print();
}

bool same_file(const char* name, const char* text) {
  uint8_t* data = nullptr;
  size_t size = 0;
  if (!bnfs_read_entire_file(name, &data, &size)) return false;
  const bool same = size == strlen(text) && memcmp(data, text, size) == 0;
  free(data);
  return same;
}

// Writes, reads back, appends, renames and removes a file through the file layer.
void check_file_layer() {
  const char kText[] = "line one\nline two\n";
  BNFSFile* f = bnfs_fopen("check.txt", "wb");
  if (f == nullptr || bnfs_fwrite(kText, 1, sizeof(kText) - 1, f) != sizeof(kText) - 1 || bnfs_fclose(f) != 0) fail("write", 0);
  if (!same_file("check.txt", kText)) fail("read back", 0);
  f = bnfs_fopen("check.txt", "ab");
  if (f == nullptr || bnfs_fwrite("three\n", 1, 6, f) != 6 || bnfs_fclose(f) != 0) fail("append", 0);
  if (!same_file("check.txt", "line one\nline two\nthree\n")) fail("appended", 0);
  if (bnfs_rename("check.txt", "check2.txt") != 0 || same_file("check.txt", "") || !same_file("check2.txt", "line one\nline two\nthree\n"))
    fail("rename", static_cast<uint64_t>(bn_errno));
  if (bnfs_remove("check2.txt") != 0 || bnfs_fopen("check2.txt", "rb") != nullptr) fail("remove", static_cast<uint64_t>(bn_errno));
  Line().text("file layer: write, read, append, rename, remove").print();
}

uint64_t pixel_hash(const bn::png::Image& image) {
  uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a, 64 bits
  for (size_t i = 0; i < image.pixels.size(); i++) h = (h ^ image.pixels[i]) * 0x100000001b3ull;
  return h;
}

// One line a file: "NAME: FORMAT WxH HASH" or "NAME: FORMAT refused"; then NAME.png, NAME.bmp,
// NAME.tga and NAME.xcf written, for pictures of at most convert_limit pixels.
void convert_file(const char* name, uint64_t convert_limit) {
  bn::png::Image image;
  const ImageRead r = read_image(name, image);
  const char* format = r.format != nullptr ? r.format->name : "none";
  if (!r.ok) {
    Line().text(name).text(": ").text(format).text(" refused").print();
    return;
  }
  Line().text(name).text(": ").text(format).text(" ").decimal(image.width).text("x").decimal(image.height)
      .text(" ").hex16(pixel_hash(image)).print();
  if (static_cast<uint64_t>(image.width) * image.height > convert_limit) return;
  for (int code = bn::png::Png; bn::png::format_of_code(code) != nullptr; code++) {
    const bn::png::FormatEntry& out = *bn::png::format_of_code(code);
    Line target;
    target.text(name).text(".").text(out.name);
    if (!save_image(out, target.c_str(), image)) Line().text(target.c_str()).text(": not written").print();
  }
}

void convert_store(uint64_t convert_limit) {
  // The names first: the conversions add files to the store.
  const int count = host_store().count();
  char** names = static_cast<char**>(malloc(sizeof(char*) * (count > 0 ? count : 1)));
  for (int i = 0; i < count; i++) {
    const char* n = host_store().name(i);
    names[i] = static_cast<char*>(malloc(strlen(n) + 1));
    strcpy(names[i], n);
  }
  for (int i = 0; i < count; i++) {
    convert_file(names[i], convert_limit);
    free(names[i]);
  }
  free(names);
}

// Recursion until the stack meets its guard page.
int overflow_stack(int depth) {
  volatile uint8_t frame[4096];
  frame[0] = static_cast<uint8_t>(depth);
  return overflow_stack(depth + 1) + frame[0];
}

// Faults on purpose, each a different CPU exception.
void make_fault(const char* kind) {
  if (strcmp(kind, "invalid-opcode") == 0) __asm__ volatile("ud2");
  if (strcmp(kind, "null") == 0) *static_cast<volatile int*>(bn_host_pointer(0)) = 1;
  if (strcmp(kind, "divide") == 0) {
    volatile int zero = 0;
    volatile int one = 1;
    one = one / zero;
  }
  if (strcmp(kind, "general-protection") == 0) __asm__ volatile("movq $0x8000000000000000, %%rax; movq (%%rax), %%rax" : : : "rax");
  if (strcmp(kind, "stack-overflow") == 0) overflow_stack(1);
  if (strcmp(kind, "abort") == 0) abort();  // the library's: interrupts off, halted for ever
  Line().text("unknown fault= kind: ").text(kind).print();
}

}  // namespace

int boot_session() {
  const char* fault = host_options().get("fault");
  if (fault != nullptr) {
    make_fault(fault);
    bn_lua_flush_output();
    return 1;
  }
  check_cpu();
  check_table();
  check_memory_map();
  check_file_layer();
  bool limit_ok = true;
  const uint64_t limit = host_options().size("convert-limit", ~0ull, &limit_ok);
  if (!limit_ok) fail("convert-limit= is not a number", 0);
  convert_store(limit);
  if (gFailures > 0) Line().text("machine check: ").decimal(static_cast<uint64_t>(gFailures)).text(" failed").print();
  else Line().text("machine check: passed").print();
  bn_lua_flush_output();
  return gFailures == 0 ? 0 : 1;
}

}  // namespace boot
