# Toolchain of the fuzz build: Debian's clang for the host's x86-64, with the
# game's arithmetic flags and its position-dependent link (records loaded from
# data hold 32-bit addresses: see platform/layout.h).
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(KORVALE_ARCH_FLAGS "-msse2 -mfpmath=sse -fwrapv -fno-strict-aliasing -fno-pie")
set(CMAKE_C_FLAGS_INIT "${KORVALE_ARCH_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${KORVALE_ARCH_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-no-pie")
