; Start-up code and the fixed bytes of the menu ROM's first page.
;
; 0x0020..0x0024  menu settings the MultiROM builder writes: mode, foreground and background
;                 colour (15-bit, little-endian)
; 0x0030..0x0038  the signature by which a cartridge built with this menu is recognised
; 0x0068..0x0077  "VELTOR-PREVIEW-1": this menu shows and previews the games but does not start
;                 them on a cartridge (the program says so when such a MultiROM is saved or
;                 flashed); a menu that starts games leaves these bytes alone
; 0x0100          entry point; 0x0104..0x014F is the cartridge header, filled in by makebin
; 0x4000..0x7FFF  the game table, left free for the builder

        .module crt0
        .globl  _main

        .area   _HEADER (ABS)

        .org    0x0000
        ret

        .org    0x0020
        .db     0x01            ; advanced menu
        .dw     0x0000          ; foreground: black
        .dw     0x7FFF          ; background: white

        .org    0x0030
        .ascii  "VELTOR v2"

        .org    0x0040          ; interrupt vectors: the menu runs with interrupts off
        reti
        .org    0x0048
        reti
        .org    0x0050
        reti
        .org    0x0058
        reti
        .org    0x0060
        reti

        .org    0x0068
        .ascii  "VELTOR-PREVIEW-1"

        .org    0x0100
        nop
        jp      init

        .org    0x0150
init:
        di
        ld      sp, #0xE000
        call    _main
stop:
        halt
        nop
        jr      stop

        .org    0x4000
        .db     0x00            ; no games until the builder writes the table
        ; The rest of the table area is 0xFF, as erased flash reads: a byte the builder does not
        ; write (the slot byte of a 64- or 256-kbit game, the colour byte of a monochrome game)
        ; reads 0xFF and can never pass for a meaningful 0x00.
        .rept   0x3FFF
        .db     0xFF
        .endm

        ; The order in which the linker lays out the relocatable areas.
        .area   _HOME
        .area   _CODE
        .area   _INITIALIZER
        .area   _LIT
        .area   _GSINIT
        .area   _GSFINAL
        .area   _DATA
        .area   _INITIALIZED
        .area   _BSEG
        .area   _BSS
        .area   _HEAP
