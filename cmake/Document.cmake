# docviewer_add_document(NAME DOCUMENT [BASE TARGET]): a sample viewer called NAME that carries
# the text DOCUMENT, made by docpack from the linked viewer (docviewer-base, or TARGET), as an
# author would make one. The samples wear the sample's own dress, the pictures and farewell of
# data/, given back to docpack as an author gives theirs.
function(docviewer_add_document name document)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "BASE" "")
    if(NOT arg_BASE)
        set(arg_BASE docviewer-base)
    endif()
    set(output ${CMAKE_BINARY_DIR}/${name}${CMAKE_EXECUTABLE_SUFFIX})
    set(dress ${PROJECT_SOURCE_DIR}/data)
    file(STRINGS ${dress}/farewell.txt farewell LIMIT_COUNT 1 ENCODING UTF-8)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dress}/farewell.txt)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${docpackTool} ${document} --base $<TARGET_FILE:${arg_BASE}>
                --menu ${dress}/menuscreen.txt --closing ${dress}/exitscreen.txt
                --farewell ${farewell} -o ${output}
        DEPENDS ${docpackTool} ${arg_BASE} ${document} ${dress}/menuscreen.txt
                ${dress}/exitscreen.txt
        COMMENT "Packing ${document} into ${name}"
        VERBATIM)
    add_custom_target(${name}-viewer ALL DEPENDS ${output})
endfunction()
