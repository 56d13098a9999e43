/* The DOS program: an MZ header without relocations in front of one image
   that DOS loads right after the program segment prefix. CS = SS = that
   prefix's segment (FFF0h relative to the image), IP = 100h, SP near the top,
   so code, data, BSS and stack share one 64 KiB segment as in a .COM file. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)

stack_size = 0x1000;

SECTIONS
{
  . = 0x100 - 0x20;
  .header : {
    SHORT(0x5A4D)                                   /* "MZ" */
    SHORT(dakro_file_size % 512)                    /* bytes in the last page */
    SHORT((dakro_file_size + 511) / 512)            /* pages of 512 bytes */
    SHORT(0)                                        /* relocations */
    SHORT(2)                                        /* header size in paragraphs */
    SHORT(dakro_paragraphs_after_image)             /* paragraphs needed after the image */
    SHORT(dakro_paragraphs_after_image)             /* paragraphs wanted: no more */
    SHORT(0xFFF0)                                   /* SS */
    SHORT(0xFFFC)                                   /* SP */
    SHORT(0)                                        /* checksum */
    SHORT(0x100)                                    /* IP */
    SHORT(0xFFF0)                                   /* CS */
    SHORT(0x1C)                                     /* relocation table */
    SHORT(0)                                        /* overlay */
    LONG(0)
  }
  .text 0x100 : {
    KEEP(*(.text.start))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .init_array : {
    dakro_init_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array .ctors))
    dakro_init_end = .;
  }
  .data : { *(.data .data.*) }
  dakro_image_end = .;
  dakro_file_size = dakro_image_end - (0x100 - 0x20);
  /* What is written before it is read: the table of streams, every field of
     which, and the buffers the system files mark so. Left as DOS hands the
     memory over: under an emulator, clearing them (11 KiB when there were
     twenty streams) took as long as the rest of a run. Named before the
     zeroed data so that they are not taken in there. */
  .unzeroed (NOLOAD) : {
    dakro_streams_start = .;
    *(.bss._ZN6textio*slots*)
    dakro_streams_end = .;
    *(.bss.unzeroed)
  }
  /* Zeroed by the start-up a dword at a time. */
  .bss (NOLOAD) : ALIGN(4) {
    dakro_bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(4);
    dakro_bss_end = .;
  }
  dakro_end = .;
  /DISCARD/ : { *(.eh_frame* .comment .note* .fini_array* .dtors .got* .igot* .rel.*) }
}

dakro_psp = 0;
/* The rest of the 64 KiB segment. Asked as both the least and the most that
   the program takes, DOS gives it the one segment and leaves the rest of
   memory free: an interpreter that the pause runs finds it there, and no run
   spends a call on cutting its block to size. */
dakro_paragraphs_after_image = (0x10000 - dakro_image_end + 15) / 16;

ASSERT(dakro_streams_end > dakro_streams_start, "the table of streams was not found by its name")
ASSERT(dakro_end <= 0x10000 - stack_size,
       "the program and its stack do not fit one 64 KiB segment")
