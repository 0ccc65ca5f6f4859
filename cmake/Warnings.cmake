# One place for the warning set, so every target is held to the same standard.
function(docviewer_set_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow
        -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
        -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
    # GCC 12 at -O3 warns of overlapping copies inside std::string's own code (GCC bug 105651).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
    if(DOCVIEWER_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
