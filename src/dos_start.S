/* Start-up of ITEMKEYS.COM.  DOS loads a .COM at offset 0x100 of a segment
   that CS, DS, ES and SS all name, with SP at the top of the memory it got
   (0xFFFE in a full 64 KiB segment), and zeroes nothing.  This code clears
   the direction flag and the high half of ESP (the compiler's code uses
   32-bit addresses), checks that the image, the .bss and __stack_reserve
   bytes of stack fit below SP, zeroes the .bss, records where the stack may
   reach for sys_grow, calls main and exits with its return value as the
   status.  When memory is short it prints a message on handle 2 and exits
   with status 1.  main gets no arguments; the command tail is not read. */

        .code16gcc
        .section .text.start, "ax"
        .globl _start
_start:
        cld
        movzwl  %sp, %esp
        movw    %sp, %ax
        subw    $__stack_reserve, %ax
        jb      short_of_memory
        cmpw    $__heap_start, %ax
        jb      short_of_memory
        movw    %ax, %dx
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        movzwl  %dx, %edx
        movl    %edx, dos_stack_limit
        call    main
        movb    $0x4c, %ah
        int     $0x21

short_of_memory:
        movb    $0x40, %ah
        movw    $2, %bx
        movw    $short_text_end - short_text, %cx
        movw    $short_text, %dx
        int     $0x21
        movw    $0x4c01, %ax
        int     $0x21

        .section .rodata
short_text:
        .ascii  "itemkeys: not enough memory\r\n"
short_text_end:

        .section .note.GNU-stack, "", @progbits
