# The WebAssembly build's flags, for every target. Exceptions are wasm's own: emscripten's
# JavaScript ones overflow the JavaScript engine's stack at a thousand nested replays and are
# slower. The heap grows to the most wasm32 addresses; the stack is as deep as a thousand levels
# of nesting need, with the first memory above it.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=4GB
                 -sTOTAL_STACK=16MB -sINITIAL_MEMORY=32MB)
# At -O2 and above emcc runs an optimiser under node that needs Debian's acorn module.
set(RELSH_NODE_PATH /usr/share/nodejs CACHE PATH "Where node finds the acorn module emcc needs")
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${RELSH_NODE_PATH})
enable_testing()
