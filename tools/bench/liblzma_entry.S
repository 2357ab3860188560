// Entry of the bare-metal liblzma reference: a stack, a cleared BSS, then
// liblzma_main; its result ends QEMU as the semihosting exit code.
    .syntax unified
    .arm
    .section .text.entry, "ax", %progbits
    .global liblzma_entry
liblzma_entry:
    ldr     sp, =stack_top
    ldr     r0, =bss_start
    ldr     r1, =bss_end
    mov     r2, #0
1:  cmp     r0, r1
    strlo   r2, [r0], #4
    blo     1b
    bl      liblzma_main
    // SYS_EXIT_EXTENDED with ADP_Stopped_ApplicationExit and the code.
    ldr     r1, =0x20026
    stmfd   sp!, {r0}
    stmfd   sp!, {r1}
    mov     r1, sp
    mov     r0, #0x20
    svc     0x123456
2:  b       2b
    .ltorg

    .section .rodata.stream, "a"
    .global stream_start, stream_end
    .balign 4
stream_start:
    .incbin STREAM_FILE
stream_end:
