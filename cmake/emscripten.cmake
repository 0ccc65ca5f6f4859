# Building the viewer as a web page with Debian's emscripten. Its own toolchain file does the
# work; emcmake is not used, because the emulator it sets passes node a flag that node 20
# refuses (the host tools come from this machine's build instead).
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
# Debian's emscripten loads its JavaScript optimiser's parser (acorn) from where Debian's node
# looks for modules; a node from elsewhere (NodeSource's) does not look there.
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
