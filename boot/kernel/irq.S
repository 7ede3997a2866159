// Entry stubs of the 16 lines of the two 8259 interrupt controllers (vectors 0x20 to 0x2F).
// An interrupt stops the code at any instruction, the library's SSE and AVX loops included,
// and returns to it: so everything the handler may touch is saved, the general registers and
// the whole vector state (XSAVE with the parts XCR0 enables, or FXSAVE without XSAVE). The
// handlers' C++ code and what it calls (Lua's lua_sethook) are compiled like any other code
// and may use SSE registers.

#include "boot/kernel/registers.inc"

#define XSAVE_HEADER 512   // the XSAVE header's offset in the save area; 64 bytes
#define IRQ_LINE_SLOT (15 * 8)

#define IRQ(n) \
	.align 16; irq_##n: pushq $n; jmp irq_common

	.text
IRQ(0)
IRQ(1)
IRQ(2)
IRQ(3)
IRQ(4)
IRQ(5)
IRQ(6)
IRQ(7)
IRQ(8)
IRQ(9)
IRQ(10)
IRQ(11)
IRQ(12)
IRQ(13)
IRQ(14)
IRQ(15)

irq_common:
	SAVE_REGISTERS
	cld                              // the interrupted code may run with the direction flag set
	movq %rsp, %rbx                  // the frame, in a register the calls keep
	subq irq_vector_state_size(%rip), %rsp
	andq $-64, %rsp                  // XSAVE needs a 64-byte aligned area
	cmpb $0, irq_use_xsave(%rip)
	je 1f
	// XRSTOR faults unless the header's bytes after XSTATE_BV are zero; XSAVE leaves them.
	xorl %eax, %eax
	movl $8, %ecx
	leaq XSAVE_HEADER(%rsp), %rdi
	rep stosq
	movl irq_xsave_mask(%rip), %eax
	movl irq_xsave_mask+4(%rip), %edx
	xsave (%rsp)
	jmp 2f
1:	fxsave (%rsp)
2:	movq IRQ_LINE_SLOT(%rbx), %rdi
	call irq_dispatch
	cmpb $0, irq_use_xsave(%rip)
	je 3f
	movl irq_xsave_mask(%rip), %eax
	movl irq_xsave_mask+4(%rip), %edx
	xrstor (%rsp)
	jmp 4f
3:	fxrstor (%rsp)
4:	movq %rbx, %rsp
	RESTORE_REGISTERS
	addq $8, %rsp                    // the line
	iretq

	.section .rodata
	.align 8
	.globl irq_entries
irq_entries:
	.quad irq_0, irq_1, irq_2, irq_3, irq_4, irq_5, irq_6, irq_7
	.quad irq_8, irq_9, irq_10, irq_11, irq_12, irq_13, irq_14, irq_15
