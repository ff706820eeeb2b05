# Native 32-bit x86 Linux build with the host gcc and g++-multilib.
#
# The flags go in the *_INIT variables so that CMake's own compiler checks
# and find_package(Threads) already see -m32; CMAKE_SYSTEM_NAME stays unset so
# the build is not treated as a cross build and tests run directly.
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
