/* The packed built-in document, linked in as read-only data. */
    .section .rodata
    .balign 16
    .global sp_builtin_document_begin
sp_builtin_document_begin:
    .incbin SP_BUILTIN_DOCUMENT
    .global sp_builtin_document_end
sp_builtin_document_end:
    .section .note.GNU-stack,"",@progbits
