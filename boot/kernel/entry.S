// The kernel's first instructions. QEMU's multiboot loader (and any multiboot loader) enters
// start32 in 32-bit protected mode with paging off, EAX = the multiboot magic and EBX = the
// physical address of the multiboot information. From here to kernel_main: identity page
// tables for the first 4 GiB, long mode, SSE (and AVX state when the CPU has XSAVE), a stack.

#include "boot/kernel/layout.h"

#define MULTIBOOT_MAGIC 0x1BADB002
// Modules page-aligned (bit 0), memory information wanted (bit 1), and the load addresses
// given in the header (bit 16): the file is an ELF64, which a multiboot loader would not load
// by its program headers.
#define MULTIBOOT_FLAGS 0x00010003

#define CR0_PE (1 << 0)
#define CR0_MP (1 << 1)
#define CR0_EM (1 << 2)
#define CR0_TS (1 << 3)
#define CR0_WP (1 << 16)
#define CR0_PG (1 << 31)
#define CR4_PAE (1 << 5)
#define CR4_OSFXSR (1 << 9)
#define CR4_OSXMMEXCPT (1 << 10)
#define CR4_OSXSAVE (1 << 18)
#define EFER_MSR 0xC0000080
#define EFER_LME (1 << 8)

	.section .multiboot, "a"
	.align 4
multiboot_header:
	.long MULTIBOOT_MAGIC
	.long MULTIBOOT_FLAGS
	.long -(MULTIBOOT_MAGIC + MULTIBOOT_FLAGS)
	.long multiboot_header   // header_addr
	.long __image_start      // load_addr
	.long __load_end         // load_end_addr: the file's bytes end here
	.long __bss_end          // bss_end_addr: the loader zeroes up to here
	.long start32            // entry_addr

	.section .text.boot32, "ax"
	.code32
	.globl start32
start32:
	cli
	cld
	movl %eax, %edi                  // kept for kernel_main(magic, info)
	movl %ebx, %esi

	// Long mode needed: CPUID 0x80000001, EDX bit 29. Without it there is nothing to do.
	movl $0x80000000, %eax
	cpuid
	cmpl $0x80000001, %eax
	jb no_long_mode
	movl $0x80000001, %eax
	cpuid
	testl $(1 << 29), %edx
	jz no_long_mode

	// PML4[0] -> PDPT; PDPT[0..3] -> the four page directories (1 GiB each).
	movl $boot_pdpt + PAGE_PRESENT_WRITABLE, boot_pml4
	movl $boot_page_directories + PAGE_PRESENT_WRITABLE, %eax
	xorl %ecx, %ecx
1:	movl %eax, boot_pdpt(, %ecx, 8)
	addl $4096, %eax
	incl %ecx
	cmpl $4, %ecx
	jb 1b

	// Every page directory entry a 2 MiB page: entry j maps j * 2 MiB (below 4 GiB, so the
	// entries' upper halves stay zero).
	xorl %ecx, %ecx
1:	movl %ecx, %eax
	shll $21, %eax
	orl $(PAGE_PRESENT_WRITABLE | PAGE_LARGE), %eax
	movl %eax, boot_page_directories(, %ecx, 8)
	incl %ecx
	cmpl $(4 * 512), %ecx
	jb 1b

	// The first BOOT_SMALL_PAGE_TABLES * 2 MiB in 4 KiB pages instead, so the null page and
	// the stack guard can be left out.
	movl $boot_page_tables + PAGE_PRESENT_WRITABLE, %eax
	xorl %ecx, %ecx
1:	movl %eax, boot_page_directories(, %ecx, 8)
	addl $4096, %eax
	incl %ecx
	cmpl $BOOT_SMALL_PAGE_TABLES, %ecx
	jb 1b
	xorl %ecx, %ecx
1:	movl %ecx, %eax
	shll $12, %eax
	orl $PAGE_PRESENT_WRITABLE, %eax
	movl %eax, boot_page_tables(, %ecx, 8)
	incl %ecx
	cmpl $(BOOT_SMALL_PAGE_TABLES * 512), %ecx
	jb 1b
	movl $0, boot_page_tables                       // page 0: a null pointer faults
	movl $boot_stack_guard, %eax                    // the page under the stack: overflow faults
	shrl $12, %eax
	movl $0, boot_page_tables(, %eax, 8)

	lgdt boot_gdt_pointer
	movl %cr4, %eax
	orl $(CR4_PAE | CR4_OSFXSR | CR4_OSXMMEXCPT), %eax
	movl %eax, %cr4
	movl $boot_pml4, %eax
	movl %eax, %cr3
	movl $EFER_MSR, %ecx
	rdmsr
	orl $EFER_LME, %eax
	wrmsr
	movl %cr0, %eax
	andl $~(CR0_EM | CR0_TS), %eax
	orl $(CR0_PG | CR0_WP | CR0_MP | CR0_PE), %eax
	movl %eax, %cr0
	ljmp $BOOT_CODE_SELECTOR, $start64

no_long_mode:
	hlt
	jmp no_long_mode

	.code64
start64:
	movl $BOOT_DATA_SELECTOR, %eax
	movl %eax, %ds
	movl %eax, %es
	movl %eax, %ss
	xorl %eax, %eax
	movl %eax, %fs
	movl %eax, %gs
	movq $boot_stack_top, %rsp
	movl %edi, %edi                  // upper halves are undefined after the mode switch
	movl %esi, %esi
	movq %rdi, %r12
	movq %rsi, %r13

	fninit
	pushq $0x1F80                    // MXCSR: all exceptions masked, round to nearest
	ldmxcsr (%rsp)
	popq %rax

	// AVX (and AVX-512) state: only with XSAVE, and only the parts the CPU offers in XCR0.
	movl $1, %eax
	cpuid
	testl $(1 << 26), %ecx           // XSAVE
	jz 2f
	movl $3, %r8d                    // x87 and SSE state
	testl $(1 << 28), %ecx           // AVX
	jz 1f
	orl $4, %r8d
	movl $7, %eax
	xorl %ecx, %ecx
	cpuid
	testl $(1 << 16), %ebx           // AVX512F: opmask, upper ZMM halves, ZMM16-31
	jz 1f
	orl $0xE0, %r8d
1:	movq %cr4, %rax
	orq $CR4_OSXSAVE, %rax
	movq %rax, %cr4
	movl $0xD, %eax
	xorl %ecx, %ecx
	cpuid                            // EAX: the XCR0 bits this CPU supports
	andl %eax, %r8d
	testl $0xE0, %r8d                // all three AVX-512 parts or none
	jz 3f
	movl %r8d, %eax
	andl $0xE0, %eax
	cmpl $0xE0, %eax
	je 3f
	andl $~0xE0, %r8d
3:	movl %r8d, %eax
	xorl %edx, %edx
	xorl %ecx, %ecx
	xsetbv
2:
	movq %r12, %rdi
	movq %r13, %rsi
	call kernel_main
1:	cli
	hlt
	jmp 1b

	.section .data
	.align 16
boot_gdt:                            // written later: the TSS descriptor, and its busy bit by ltr
	.quad 0
	.quad 0x00AF9A000000FFFF         // 0x08: 64-bit code, ring 0
	.quad 0x00CF92000000FFFF         // 0x10: data, ring 0
	.globl boot_gdt_tss
boot_gdt_tss:                        // 0x18: the task state segment, filled in by traps.cpp
	.quad 0
	.quad 0
boot_gdt_end:
boot_gdt_pointer:
	.word boot_gdt_end - boot_gdt - 1
	.long boot_gdt
	// Page tables, the stack guard and the stack, first in .bss (kernel.ld places .bss.boot
	// there) so that all of it lies in the first BOOT_SMALL_PAGE_TABLES * 2 MiB.
	.section .bss.boot, "aw", @nobits
	.align 4096
	.globl boot_pml4, boot_pdpt, boot_stack_guard, boot_stack_top
boot_pml4:
	.skip 4096
boot_pdpt:
	.skip 4096
boot_page_directories:
	.skip 4 * 4096
boot_page_tables:
	.skip BOOT_SMALL_PAGE_TABLES * 4096
boot_stack_guard:
	.skip 4096
boot_stack:
	.skip BOOT_STACK_SIZE
boot_stack_top:
