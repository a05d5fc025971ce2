/* Links ITEMKEYS.COM: an MS-DOS .COM program, one 64 KiB segment that
   holds the 256-byte PSP, the image loaded at offset 0x100 (.text,
   .rodata, .data), the zeroed .bss and the stack at the top.  The output
   is an ELF file (for size and nm); `objcopy -O binary` turns it into the
   .COM.

   Limits: no static constructors or destructors (nothing would run them),
   and image + .bss + __stack_reserve must fit below 0xFFFE, the stack
   pointer DOS gives a .COM in a full segment.  Every input section is
   either placed here or discarded; the build links with
   --orphan-handling=error, so any other makes the link fail. */

OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* Bytes kept for the stack below the entry SP.  The tool's deepest use
   over the DOSBox cases is 1,904 bytes with g++ and 1,926 with clang: the
   listing failing on a missing key file, with the key file's column of
   1,000 bytes on the stack (the compare's deepest: 1,700 and 1,730);
   measured by a build with ITEMKEYS_DOS_STACK_MARK (docs/HACKING.md).
   The rest, 1.2 KiB, is for interrupt handlers and resident programs that
   run on it; tests/dos/run fails when less than 1 KiB is left. */
__stack_reserve = 0xC80;

/* The command tail in the PSP. */
dos_command_tail = 0x80;

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.text.start))
    *(.text .text.*)
  }
  .rodata : {
    *(.rodata .rodata.*)
    *(.data.rel.ro .data.rel.ro.*)
  }
  .data : {
    *(.data .data.*)
  }
  /* Empty in a valid program: checked below. */
  .init_array : {
    __ctors_start = .;
    KEEP(*(.init_array .init_array.* .ctors .ctors.* .preinit_array))
    KEEP(*(.fini_array .fini_array.* .dtors .dtors.*))
    __ctors_end = .;
  }
  /* What the linker makes for dynamic linking: empty in a static link
     without PIC, checked below. */
  .got : {
    __got_start = .;
    *(.got .got.plt .igot.plt .iplt .plt .rel.* .rela.*)
    __got_end = .;
  }
  __image_end = .;
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    __bss_end = .;
  }

  .comment 0 : { *(.comment) }
  .debug_aranges 0 : { *(.debug_aranges) }
  .debug_info 0 : { *(.debug_info) }
  .debug_abbrev 0 : { *(.debug_abbrev) }
  .debug_line 0 : { *(.debug_line) }
  .debug_frame 0 : { *(.debug_frame) }
  .debug_str 0 : { *(.debug_str) }
  .debug_line_str 0 : { *(.debug_line_str) }
  .debug_loc 0 : { *(.debug_loc) }
  .debug_loclists 0 : { *(.debug_loclists) }
  .debug_ranges 0 : { *(.debug_ranges) }
  .debug_rnglists 0 : { *(.debug_rnglists) }
  .debug_addr 0 : { *(.debug_addr) }
  .debug_str_offsets 0 : { *(.debug_str_offsets) }
  /DISCARD/ : {
    *(.note .note.*)
    *(.eh_frame .eh_frame_hdr)
    *(.group)
  }
}

ASSERT(__ctors_end == __ctors_start,
       "static constructors or destructors: nothing runs them in a .COM")
ASSERT(__got_end == __got_start, "a GOT, PLT or relocation is left: build with -fno-pic")
ASSERT(__bss_end + __stack_reserve <= 0xFFFE,
       "image, bss and the stack reserve do not fit in one 64 KiB segment")
