# Builds the MS-DOS program with the host's g++ and binutils: real-mode code
# for a 386 or later (-m16), no C library, one 64 KiB segment.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(DAKRO_SYSTEM dos CACHE STRING "The system layer")

set(CMAKE_CXX_COMPILER g++)
set(CMAKE_OBJCOPY objcopy)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# -march=i386: a later processor's instructions (CMOV) would not run on a
# 386. No loop may become a call of a library function the program lacks.
set(CMAKE_CXX_FLAGS_INIT "-m16 -march=i386 -ffreestanding -nostdlib -fno-pic -fno-pie \
-fno-stack-protector -fcf-protection=none -fno-asynchronous-unwind-tables \
-fno-threadsafe-statics -mpreferred-stack-boundary=2 -fno-tree-loop-distribute-patterns \
-ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_RELEASE "-Os" CACHE STRING "Flags of the release build")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -no-pie -Wl,--gc-sections -Wl,--no-warn-rwx-segments \
-Wl,--build-id=none")
