# One place for the warning set, so every target is held to the same standard.
function(docviewer_set_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow
        -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
        -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
    if(DOCVIEWER_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
