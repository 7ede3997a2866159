// Fixed facts of the kernel's layout, shared by the assembly and the C++ code.
#pragma once

// Segment selectors of the kernel's GDT (entry.S).
#define BOOT_CODE_SELECTOR 0x08
#define BOOT_DATA_SELECTOR 0x10
#define BOOT_TSS_SELECTOR 0x18

// Page table entry bits: present and writable; a 2 MiB page (in a page directory entry).
#define PAGE_PRESENT_WRITABLE 0x3
#define PAGE_LARGE 0x80

// The first 4 page directory entries point at page tables of 4 KiB pages: the first 8 MiB,
// where the null page and the stack guard are left unmapped. kernel.ld checks that the stack
// lies inside it.
#define BOOT_SMALL_PAGE_TABLES 4

// The kernel's stack, and the separate stack every CPU exception switches to (through the
// TSS's first interrupt stack), so that a stack overflow can still be reported.
#define BOOT_STACK_SIZE (1024 * 1024)
#define BOOT_TRAP_STACK_SIZE (16 * 1024)
// The hardware interrupts' stack: the vector state (up to about 2.7 KiB with AVX-512) and the
// handlers' frames.
#define BOOT_IRQ_STACK_SIZE (16 * 1024)
