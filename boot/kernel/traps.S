// Entry stubs of the 32 CPU exception vectors. Each pushes a zero in place of the error code
// where the CPU pushes none, then the vector, saves the general registers and calls
// trap_report(frame), which reports the fault and stops the machine.

#include "boot/kernel/registers.inc"

#define TRAP_NO_CODE(n) \
	.align 16; trap_##n: pushq $0; pushq $n; jmp trap_common
#define TRAP_CODE(n) \
	.align 16; trap_##n: pushq $n; jmp trap_common

	.text
TRAP_NO_CODE(0)
TRAP_NO_CODE(1)
TRAP_NO_CODE(2)
TRAP_NO_CODE(3)
TRAP_NO_CODE(4)
TRAP_NO_CODE(5)
TRAP_NO_CODE(6)
TRAP_NO_CODE(7)
TRAP_CODE(8)
TRAP_NO_CODE(9)
TRAP_CODE(10)
TRAP_CODE(11)
TRAP_CODE(12)
TRAP_CODE(13)
TRAP_CODE(14)
TRAP_NO_CODE(15)
TRAP_NO_CODE(16)
TRAP_CODE(17)
TRAP_NO_CODE(18)
TRAP_NO_CODE(19)
TRAP_NO_CODE(20)
TRAP_CODE(21)
TRAP_NO_CODE(22)
TRAP_NO_CODE(23)
TRAP_NO_CODE(24)
TRAP_NO_CODE(25)
TRAP_NO_CODE(26)
TRAP_NO_CODE(27)
TRAP_NO_CODE(28)
TRAP_CODE(29)
TRAP_CODE(30)
TRAP_NO_CODE(31)

trap_common:
	SAVE_REGISTERS
	movq %rsp, %rdi
	andq $-16, %rsp
	call trap_report
1:	cli
	hlt
	jmp 1b

	.section .rodata
	.align 8
	.globl trap_entries
trap_entries:
	.quad trap_0, trap_1, trap_2, trap_3, trap_4, trap_5, trap_6, trap_7
	.quad trap_8, trap_9, trap_10, trap_11, trap_12, trap_13, trap_14, trap_15
	.quad trap_16, trap_17, trap_18, trap_19, trap_20, trap_21, trap_22, trap_23
	.quad trap_24, trap_25, trap_26, trap_27, trap_28, trap_29, trap_30, trap_31

// The non-maskable interrupt, which the watchdog sends every few seconds: its handler returns,
// so every register is kept.
	.text
	.globl nmi_entry
nmi_entry:
	SAVE_REGISTERS
	movq %rsp, %rdi
	movq %rsp, %rbx
	andq $-16, %rsp
	call nmi_handler
	movq %rbx, %rsp
	RESTORE_REGISTERS
	iretq
