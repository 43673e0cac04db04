# The web preset's toolchain: Debian's Emscripten, with what its tools need.
#
# Emscripten's JavaScript optimiser (run by em++ when it links) loads
# Debian's node-acorn, which lives outside Node.js's own search path; the
# linker launcher gives every link the path, whoever runs the build.
set(BBS_NODE_PATH /usr/share/nodejs)
set(ENV{NODE_PATH} ${BBS_NODE_PATH})
if(DEFINED ENV{EMSCRIPTEN_ROOT})
    set(BBS_EMSCRIPTEN_ROOT $ENV{EMSCRIPTEN_ROOT})
else()
    set(BBS_EMSCRIPTEN_ROOT /usr/share/emscripten)
endif()
include(${BBS_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${BBS_NODE_PATH})
