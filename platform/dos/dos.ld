/* One-segment real-mode DOS program: CS = DS = ES = SS = the load segment.
   The file starts with a 32-byte MZ header without relocations; code and
   data are linked from offset 0 of the segment, and the uninitialised data
   with the stack behind them are what the header asks DOS for beyond the
   image, as both its minimum and its maximum, so that no heap is reserved. */
OUTPUT_FORMAT(binary)
ENTRY(dosStart)

stackSize = 2048;

SECTIONS
{
    /* The header is not loaded; its address is kept out of the segment. */
    .header 0x20000 : AT(0)
    {
        SHORT(0x5A4D)                          /* "MZ" */
        SHORT(fileSize % 512)                  /* bytes in the last page */
        SHORT((fileSize + 511) / 512)          /* pages of 512 bytes */
        SHORT(0)                               /* relocations */
        SHORT(2)                               /* header paragraphs */
        SHORT(extraParagraphs)                 /* minimum beyond the image */
        SHORT(extraParagraphs)                 /* maximum beyond the image */
        SHORT(0)                               /* SS, relative */
        SHORT(stackTop)                        /* SP */
        SHORT(0)                               /* checksum */
        SHORT(dosStart)                        /* IP */
        SHORT(0)                               /* CS, relative */
        SHORT(0x1C)                            /* relocation table offset */
        SHORT(0)                               /* overlay number */
        LONG(0)
    }

    .text 0 : AT(32)
    {
        *(.startup)
        *(.text .text.*)
    }

    .rodata :
    {
        *(.rodata .rodata.*)
    }

    .data :
    {
        *(.data .data.*)
    }
    imageEnd = .;

    /* Static constructors would never run here: there must be none. */
    .constructors (NOLOAD) :
    {
        *(.init_array .init_array.* .ctors .ctors.* .preinit_array .fini_array .fini_array.* .dtors .dtors.*)
    }

    /* The stack closes the uninitialised data; the start-up zeroes
       bssStart..stackBottom and fills the stack with its pattern. */
    .bss ALIGN(imageEnd, 16) (NOLOAD) :
    {
        bssStart = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(16);
        stackBottom = .;
        . += stackSize;
        stackTop = .;
    }

    /DISCARD/ :
    {
        *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.group)
        *(.debug .debug.* .debug_* .stab .stabstr .gnu.*)
    }
}

fileSize = 32 + imageEnd;
extraParagraphs = (stackTop - ALIGN(imageEnd, 16)) / 16;

ASSERT(SIZEOF(.constructors) == 0, "static constructors are not supported")
/* Strictly below: the full ESP must hold the top of the stack. */
ASSERT(stackTop < 0x10000, "image, data and stack pass 64 KiB")
ASSERT(dosStart == 0, "the start-up must begin the image")
