/* Start-up of ITEMKEYS.COM.  DOS loads a .COM at offset 0x100 of a segment
   that CS, DS, ES and SS all name, with SP at the top of the memory it got
   (0xFFFE in a full 64 KiB segment), and zeroes nothing.  This code checks
   for a 386 (the compiler's code is 32-bit code behind prefixes), clears
   the direction flag and the high half of ESP (that code forms 32-bit
   addresses), checks that the image, the .bss and __stack_reserve bytes of
   stack fit below SP, zeroes the .bss, calls main and exits with main's
   return value as the status.  On an older processor or when memory is short it prints a
   message on handle 2 and exits with status 1.  main takes no arguments;
   it gets the command tail from the system layer.  Up to the 386 test only 8086 code runs
   (and SMSW, once the processor is known to be a 286 or later). */

        .code16gcc
        .section .text.start, "ax"
        .globl _start
_start:
        cld
        pushfw                          /* kept until the test is done */
        pushfw                          /* 8086: FLAGS bits 12-15 stay set */
        popw    %ax
        movw    %ax, %bx
        andw    $0x0fff, %ax
        pushw   %ax
        popfw
        pushfw
        popw    %ax
        andw    $0xf000, %ax
        cmpw    $0xf000, %ax
        je      no_386
        orw     $0xf000, %bx            /* 286 in real mode: they stay clear */
        pushw   %bx
        popfw
        pushfw
        popw    %ax
        testw   $0xf000, %ax
        jnz     is_386
        smsw    %ax                     /* or a 386 in V86 mode: PE is set */
        testb   $1, %al
        jz      no_386
is_386:
        popfw

        movzwl  %sp, %esp
        movw    %sp, %ax
        subw    $__stack_reserve, %ax
        jb      short_of_memory
        cmpw    $__bss_end, %ax
        jb      short_of_memory
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
#ifdef ITEMKEYS_DOS_STACK_MARK
        /* The stack's high-water mark, for tests/dos/run: the bytes from
           the .bss's end to SP filled with a pattern, and at the exit the
           depth below SP of the deepest byte changed left in the BIOS's
           inter-application area: "SK" at 0040:00F0, then the depth. */
        movw    %sp, %cx
        subw    %di, %cx
        movb    $0xa5, %al
        rep stosb
        call    main
        movw    %ax, %bx
        movw    $__bss_end, %di
        movw    %sp, %cx
        subw    %di, %cx
        movb    $0xa5, %al
        repe scasb
        decw    %di
        movw    %sp, %cx
        subw    %di, %cx
        movw    $0x40, %ax
        movw    %ax, %es
        movw    $0x4b53, %es:0xf0
        movw    %cx, %es:0xf2
        movw    %bx, %ax
#else
        call    main
#endif
        movb    $0x4c, %ah
        int     $0x21

no_386:
        movw    $no_386_text, %dx
        movw    $no_386_end - no_386_text, %cx
        jmp     fail
short_of_memory:
        movw    $short_text, %dx
        movw    $short_end - short_text, %cx
fail:
        movb    $0x40, %ah
        movw    $2, %bx
        int     $0x21
        movw    $0x4c01, %ax
        int     $0x21

        .section .rodata
no_386_text:
        .ascii  "itemkeys: needs a 386 or later\r\n"
no_386_end:
short_text:
        .ascii  "itemkeys: not enough memory\r\n"
short_end:

        .section .note.GNU-stack, "", @progbits
