/* A DOS .COM image: one segment, loaded at offset 100h behind the program segment prefix,
   entered at its first byte. Linked as ELF and then copied out flat. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)
SECTIONS {
  tovikPsp = 0;
  . = 0x100;
  .text : { KEEP(*(.text.start)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : {
    __init_array_start = .;
    KEEP(*(SORT(.init_array.*))) KEEP(*(.init_array))
    __init_array_end = .;
    *(.data .data.*)
  }
  .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.* COMMON) __bss_end = .; }
  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) }
}
