/* The kernel's layout: loaded at 1 MiB, everything below 2 GiB (the library uses 32-bit
   absolute relocations). One loaded segment holds the multiboot header, code and data; the
   loader zeroes .bss. The kernels link with --gc-sections: what no code refers to but the
   loader or the start-up code finds is kept by KEEP (the multiboot header, the constructor
   table); the entry point's section is kept as the root of the rest. */
ENTRY(start32)

PHDRS {
  image PT_LOAD FLAGS(7);
}

SECTIONS {
  . = 0x100000;
  __image_start = .;
  .text : {
    KEEP(*(.multiboot))
    *(.text.boot32)
    *(.text .text.*)
  } :image
  .rodata : { *(.rodata .rodata.*) } :image
  /* Frame descriptions and their search table (--eh-frame-hdr), for kernels whose C++ throws:
     the library's unwinder finds them by these symbols. */
  .eh_frame_hdr : {
    __eh_frame_hdr_start = .;
    *(.eh_frame_hdr)
    __eh_frame_hdr_end = .;
  } :image
  .eh_frame : {
    __eh_frame_start = .;
    KEEP(*(.eh_frame))
    __eh_frame_end = .;
  } :image
  .gcc_except_table : { *(.gcc_except_table .gcc_except_table.*) } :image
  .init_array : {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
  } :image
  .data : { *(.data .data.*) } :image
  __load_end = .;
  .bss (NOLOAD) : {
    *(.bss.boot)
    *(.bss .bss.* COMMON)
  } :image
  . = ALIGN(4096);
  __bss_end = .;
  __kernel_end = .;

  /DISCARD/ : { *(.note.GNU-stack) *(.comment) *(.note.*) }
}

/* The stack and its guard page must lie in the 4 KiB-page part of the identity map
   (BOOT_SMALL_PAGE_TABLES * 2 MiB, layout.h). */
ASSERT(boot_stack_top <= 0x800000, "the kernel stack lies above the 4 KiB-page map")
ASSERT(__kernel_end <= 0x80000000, "the kernel must lie below 2 GiB")
