# Toolchain of the fuzz build: the game's 32-bit x86 toolchain with Debian's clang.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/i386-linux.cmake)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
