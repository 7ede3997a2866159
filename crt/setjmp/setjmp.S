// bn_jmp_buf layout: rbx, rbp, r12, r13, r14, r15, rsp after return, return address.
	.text
	.globl bn_setjmp
	.type bn_setjmp, @function
#ifdef BN_FREESTANDING
	.globl setjmp
	.type setjmp, @function
	.globl _setjmp
	.type _setjmp, @function
setjmp:
_setjmp:
#endif
bn_setjmp:
	movq %rbx, 0(%rdi)
	movq %rbp, 8(%rdi)
	movq %r12, 16(%rdi)
	movq %r13, 24(%rdi)
	movq %r14, 32(%rdi)
	movq %r15, 40(%rdi)
	leaq 8(%rsp), %rdx
	movq %rdx, 48(%rdi)
	movq (%rsp), %rdx
	movq %rdx, 56(%rdi)
	xorl %eax, %eax
	ret
	.size bn_setjmp, .-bn_setjmp

	.globl bn_longjmp
	.type bn_longjmp, @function
#ifdef BN_FREESTANDING
	.globl longjmp
	.type longjmp, @function
	.globl _longjmp
	.type _longjmp, @function
longjmp:
_longjmp:
#endif
bn_longjmp:
	// longjmp(env, 0) makes setjmp return 1, as C requires.
	movl %esi, %eax
	testl %eax, %eax
	jnz 1f
	incl %eax
1:
	movq 0(%rdi), %rbx
	movq 8(%rdi), %rbp
	movq 16(%rdi), %r12
	movq 24(%rdi), %r13
	movq 32(%rdi), %r14
	movq 40(%rdi), %r15
	movq 48(%rdi), %rsp
	jmpq *56(%rdi)
	.size bn_longjmp, .-bn_longjmp

	.section .note.GNU-stack,"",@progbits
