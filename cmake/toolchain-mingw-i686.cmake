# Cross build of the 32-bit Windows DLL with Debian's i686 mingw-w64 compiler.
#
# The -posix compilers are named on purpose: the -win32 thread model that
# Debian selects by default has no std::thread or std::mutex, and GoogleTest
# does not build with it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(FENNICK_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${FENNICK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FENNICK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${FENNICK_MINGW_TRIPLET}-windres)

# Headers and libraries come from the cross sysroot only; build tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${FENNICK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under wine through this wrapper; the top CMakeLists.txt
# appends the wine prefix it keeps inside the build tree.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh")
