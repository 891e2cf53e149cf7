# Cross-build for 64-bit Windows with mingw-w64 on Debian:
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The posix thread model, because std::thread, std::mutex and GoogleTest need it. Everything is
# linked statically (libgcc, libstdc++, winpthread), so the programs import only system DLLs.
# Test programs run under Wine through scripts/wine-exe.sh, in the project's private prefix.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TECLANDIA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TECLANDIA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TECLANDIA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TECLANDIA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TECLANDIA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Programs built here run under Wine, in the private prefix, both in custom commands of the build
# and in CTest. Test discovery, where used, happens when CTest runs, not at build time.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-exe.sh")
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
