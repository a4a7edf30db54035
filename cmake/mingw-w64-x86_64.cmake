# Cross build for 64-bit Windows with Debian's mingw-w64 (posix thread model,
# so the C++ standard library's threads and mutexes are all there).
#   cmake -S . -B build-win -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DVEMU_WITH_QT=OFF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VEMU_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VEMU_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEMU_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VEMU_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VEMU_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained program: the C and C++ runtimes and winpthread are linked
# in, so no DLL has to travel beside the .scr.
# Stripped: the .scr carries no symbols.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -s")

# Tests that ctest runs on this machine go through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# Sources are UTF-8, and so are the narrow strings in the program; wide
# strings are UTF-16 as the system wants them.
set(CMAKE_CXX_FLAGS_INIT "-finput-charset=UTF-8 -fexec-charset=UTF-8")
