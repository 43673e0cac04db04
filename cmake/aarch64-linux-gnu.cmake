# Cross-compiles for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu
# against the arm64 packages of the same machine (dpkg multiarch: libraries
# in /usr/lib/aarch64-linux-gnu), and runs the programs it builds, tests
# included, under qemu-aarch64. `bash scripts/install-deps aarch64` installs
# all of it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Find the arm64 libraries and their CMake and pkg-config files, never the
# build machine's; build tools still come from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")

# The programs run with the machine's own arm64 loader and libraries
# (libc6:arm64, libstdc++6:arm64 in /lib/aarch64-linux-gnu). Not with
# `-L /usr/aarch64-linux-gnu`, the cross compiler's copy: under qemu 7.2 a
# program started with that loader spins for ever in its first
# pthread_create.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
