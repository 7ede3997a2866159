// The unwinder's entry points that start a walk, and the jump into a landing pad. A walk
// starts from its caller's registers: each entry stores them (struct Registers of
// frame_rules.h: rax rdx rcx rbx rsi rdi rbp rsp r8-r15, then the return address, 8 bytes
// each) on its own stack, the stack pointer and instruction pointer as they are after its
// return, and hands their address to the C++ side as one more argument. The run-time's own
// frames then need no frame descriptions of their own.
#define REGISTERS_SIZE 136

	.text

// ENTRY label, abi label (or none), C++ function, register that receives the Registers*
.macro CAPTURE name, abi, target, argument
	.globl \name
	.type \name, @function
#ifdef BN_FREESTANDING
	.ifnc \abi, none
	.globl \abi
	.type \abi, @function
\abi:
	.endif
#endif
\name:
	subq $REGISTERS_SIZE, %rsp  // 16-byte aligned again for the call below
	movq %rax, 0(%rsp)
	movq %rdx, 8(%rsp)
	movq %rcx, 16(%rsp)
	movq %rbx, 24(%rsp)
	movq %rsi, 32(%rsp)
	movq %rdi, 40(%rsp)
	movq %rbp, 48(%rsp)
	leaq REGISTERS_SIZE+8(%rsp), %rax  // the caller's rsp once this returns
	movq %rax, 56(%rsp)
	movq %r8, 64(%rsp)
	movq %r9, 72(%rsp)
	movq %r10, 80(%rsp)
	movq %r11, 88(%rsp)
	movq %r12, 96(%rsp)
	movq %r13, 104(%rsp)
	movq %r14, 112(%rsp)
	movq %r15, 120(%rsp)
	movq REGISTERS_SIZE(%rsp), %rax  // the return address
	movq %rax, 128(%rsp)
	movq %rsp, \argument
	call \target
	addq $REGISTERS_SIZE, %rsp
	ret
	.size \name, .-\name
.endm

CAPTURE bn_unwind_raise_exception, _Unwind_RaiseException, bn_unwind_raise_from, %rsi
CAPTURE bn_unwind_resume, _Unwind_Resume, bn_unwind_resume_from, %rsi
CAPTURE bn_unwind_resume_or_rethrow, _Unwind_Resume_or_Rethrow, bn_unwind_resume_or_rethrow_from, %rsi
CAPTURE bn_unwind_forced_unwind, _Unwind_ForcedUnwind, bn_unwind_forced_unwind_from, %rcx
CAPTURE bn_unwind_backtrace, _Unwind_Backtrace, bn_unwind_backtrace_from, %rdx
CAPTURE bn_cxa_throw, __cxa_throw, bn_cxa_throw_from, %rcx
CAPTURE bn_cxa_rethrow, __cxa_rethrow, bn_cxa_rethrow_from, %rdi

// bn_unwind_install(const Registers*): loads the frame's registers and jumps to its landing
// pad. rdi is not loaded (it holds the registers' address to the end): no landing pad reads it,
// they take the exception and selector in rax and rdx and the callee-saved registers.
	.globl bn_unwind_install
	.type bn_unwind_install, @function
bn_unwind_install:
	movq 0(%rdi), %rax
	movq 8(%rdi), %rdx
	movq 16(%rdi), %rcx
	movq 24(%rdi), %rbx
	movq 32(%rdi), %rsi
	movq 48(%rdi), %rbp
	movq 64(%rdi), %r8
	movq 72(%rdi), %r9
	movq 80(%rdi), %r10
	movq 88(%rdi), %r11
	movq 96(%rdi), %r12
	movq 104(%rdi), %r13
	movq 112(%rdi), %r14
	movq 120(%rdi), %r15
	movq 56(%rdi), %rsp
	jmpq *128(%rdi)
	.size bn_unwind_install, .-bn_unwind_install

// bn_unwind_sjlj_jump(frame pointer, stack pointer, address): the set-jump model's resume.
// The code there reloads every other register it needs from its frame.
	.globl bn_unwind_sjlj_jump
	.type bn_unwind_sjlj_jump, @function
bn_unwind_sjlj_jump:
	movq %rdi, %rbp
	movq %rsi, %rsp
	jmpq *%rdx
	.size bn_unwind_sjlj_jump, .-bn_unwind_sjlj_jump

	.section .note.GNU-stack,"",@progbits
