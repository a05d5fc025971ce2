# RUNNER.COM, the DOS side of tests/dos/run: runs the program named by the
# first word of its command tail, with the rest of the tail as its own
# command tail, its standard error
# sent to a new file ERR.TXT and its standard output and input those of
# the runner, then writes its exit status to a new file RC.TXT: the
# decimal exit code and CR LF; "type T code N" for a run that did not end
# normally (T: 1 Ctrl-C, 2 critical error, 3 stayed resident); or
# "exec error N" when DOS could not start it; and when the program left
# its stack's high-water mark at 0040:00F0 ("SK", then the depth in bytes:
# a build with ITEMKEYS_DOS_STACK_MARK), the depth in decimal and CR LF in
# a new file STACK.TXT.  Exits with 0 when RC.TXT (and STACK.TXT) was
# written, else 1 (RC.TXT then missing or incomplete).
#
# Built with: as --32 runner.s -o runner.o
#             ld -m elf_i386 -Ttext=0x100 -e start --oformat=binary runner.o -o RUNNER.COM
# Needs a 386, as the tool does.

        .code16
        .text
        .globl start
start:
        cld
        movw    $stack_top, %sp
        movw    %sp, %bx                # keep PSP..stack_top, free the rest
        addw    $15, %bx
        shrw    $4, %bx
        movb    $0x4a, %ah
        int     $0x21
        jc      fail

        movw    $0x81, %si              # first word of the tail, NUL-ended
skip:   lodsb
        cmpb    $' ', %al
        je      skip
        cmpb    $'\t', %al
        je      skip
        cmpb    $' ', %al
        jbe     fail                    # no name
        leaw    -1(%si), %dx
        movw    %dx, program
word:   lodsb
        cmpb    $' ', %al
        ja      word
        movb    $0, -1(%si)
        movw    $child_tail + 1, %di    # the rest of the tail is the program's
        cmpb    $13, %al
        je      2f
        movb    $' ', %al
1:      stosb
        lodsb
        cmpb    $13, %al
        jne     1b
2:      movw    %di, %ax
        subw    $child_tail + 1, %ax
        movb    %al, child_tail
        movb    $13, %al
        stosb

        movb    $0x3c, %ah              # handle 2 := new ERR.TXT
        xorw    %cx, %cx
        movw    $err_name, %dx
        int     $0x21
        jc      fail
        movw    %ax, %bx
        movw    $2, %cx
        movb    $0x46, %ah
        int     $0x21
        jc      fail
        movb    $0x3e, %ah
        int     $0x21

        movw    $0x40, %ax              # no mark yet
        movw    %ax, %es
        movw    $0, %es:0xf0
        movw    %cs, %ax
        movw    %ax, %es
        movw    %cs, tail_seg
        movw    %cs, fcb1_seg
        movw    %cs, fcb2_seg
        movw    %sp, saved_sp
        movw    program, %dx
        movw    $params, %bx
        movw    $0x4b00, %ax
        int     $0x21
        cli                             # DOS 2 keeps no register
        movw    %cs, %bx
        movw    %bx, %ss
        movw    %cs:saved_sp, %sp
        sti
        movw    %bx, %ds
        movw    %bx, %es
        cld
        movw    $text, %di
        jnc     started
        movw    %ax, %cx
        movw    $exec_text, %si
        call    copy
        movw    %cx, %ax
        call    decimal
        jmp     report
started:
        movb    $0x4d, %ah
        int     $0x21
        testb   %ah, %ah
        jz      code
        movw    %ax, %cx
        movw    $type_text, %si
        call    copy
        movzbw  %ch, %ax
        call    decimal
        movw    $code_text, %si
        call    copy
        movw    %cx, %ax
code:   xorb    %ah, %ah
        call    decimal

report: movw    $0x0a0d, %ax
        stosw
        movw    $rc_name, %dx
        call    write_file

        movw    $0x40, %ax
        movw    %ax, %es
        cmpw    $0x4b53, %es:0xf0
        jne     done
        movw    %es:0xf2, %ax
        movw    $0, %es:0xf0
        movw    %cs, %bx
        movw    %bx, %es
        movw    $text, %di
        call    decimal
        movw    $0x0a0d, %ax
        stosw
        movw    $stack_name, %dx
        call    write_file
done:   movw    $0x4c00, %ax
        int     $0x21
fail:   movw    $0x4c01, %ax
        int     $0x21

# Writes text..DI to a new file named by DX; exits with 1 on a failure.
write_file:
        movb    $0x3c, %ah
        xorw    %cx, %cx
        int     $0x21
        jc      fail
        movw    %ax, %bx
        movw    %di, %cx
        subw    $text, %cx
        movw    $text, %dx
        movb    $0x40, %ah
        int     $0x21
        jc      fail
        cmpw    %cx, %ax
        jne     fail
        movb    $0x3e, %ah
        int     $0x21
        jc      fail
        ret

# Appends the NUL-ended text at SI to DI (without the NUL).
copy:   lodsb
        testb   %al, %al
        jz      1f
        stosb
        jmp     copy
1:      ret

# Appends AL (for "exec error", AX) in decimal to DI.  Keeps CX.
decimal:
        pushw   %cx
        movw    $10, %bx
        xorw    %cx, %cx
1:      xorw    %dx, %dx
        divw    %bx
        pushw   %dx
        incw    %cx
        testw   %ax, %ax
        jnz     1b
2:      popw    %ax
        addb    $'0', %al
        stosb
        loop    2b
        popw    %cx
        ret

err_name:  .asciz "ERR.TXT"
rc_name:   .asciz "RC.TXT"
stack_name: .asciz "STACK.TXT"
exec_text: .asciz "exec error "
type_text: .asciz "type "
code_text: .asciz " code "
child_tail: .fill 128, 1, 0
fcb:       .byte 0
           .ascii "           "
           .fill 24, 1, 0
params:    .word 0                      # the runner's environment
           .word child_tail
tail_seg:  .word 0
           .word fcb
fcb1_seg:  .word 0
           .word fcb
fcb2_seg:  .word 0
program:   .word 0
saved_sp:  .word 0
text:      .fill 32, 1, 0
           .balign 2
           .fill 512, 1, 0
stack_top:
