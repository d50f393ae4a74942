# Cross-builds for 32-bit x86 Linux with Debian's i686 toolchain: the end-to-end runner that drives
# the 32-bit Tovak.exe under wine inside the i386 virtual machine (scripts/win32-vm.sh).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The boards' files pass 2 GiB: every file position is 64-bit, as on the 64-bit builds.
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64")
