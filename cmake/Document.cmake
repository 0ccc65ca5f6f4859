# docviewer_add_document(NAME DOCUMENT): a viewer called NAME that carries the text DOCUMENT,
# made by docpack from the linked viewer, as an author would make one.
function(docviewer_add_document name document)
    set(output ${CMAKE_BINARY_DIR}/${name}${CMAKE_EXECUTABLE_SUFFIX})
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${docpackTool} ${document} --base $<TARGET_FILE:docviewer-base> -o ${output}
        DEPENDS ${docpackTool} docviewer-base ${document}
        COMMENT "Packing ${document} into ${name}"
        VERBATIM)
    add_custom_target(${name}-viewer ALL DEPENDS ${output})
endfunction()
