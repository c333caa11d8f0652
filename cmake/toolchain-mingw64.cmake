# Cross build for 64-bit Windows with Debian's mingw-w64 compiler (g++-mingw-w64-x86-64).
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake -DHAKARIN_GUI=OFF
# The POSIX thread model variant of the compiler is used: its std::thread and std::mutex
# are what GoogleTest expects. CTest runs the Windows executables under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(HAKARIN_MINGW_TRIPLET x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${HAKARIN_MINGW_TRIPLET}-gcc-posix ${HAKARIN_MINGW_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${HAKARIN_MINGW_TRIPLET}-g++-posix ${HAKARIN_MINGW_TRIPLET}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${HAKARIN_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${HAKARIN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Link the compiler's run time (libgcc, libstdc++, winpthread) into every executable, so
# the programs need no DLL beside them, under Wine or on a Windows PC.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(HAKARIN_WINE NAMES wine wine64)
if(HAKARIN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${HAKARIN_WINE})
endif()
