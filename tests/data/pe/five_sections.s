# Code and data so that the linked DLL has .text, .data, .rdata and .bss before .rsrc.
  .text
  ret
  .data
  .long 1, 2, 3, 4
  .section .rdata, "dr"
  .long 5, 6, 7, 8
  .bss
  .lcomm buffer, 64
