# The end-to-end suite against the DOS program under FreeDOS on QEMU's
# emulated PC: a DOS kernel and shell of their own, which tell a full disk
# and the DOS file attributes as DOS does. The boot floppy is FreeDOS's,
# taken when the tests run from shared/freedos beside the source tree; the
# tests copy it and never write it, and without it they are skipped.
find_program(DAKRO_QEMU qemu-system-i386)
find_program(DAKRO_MTOOLS mtools)
find_program(DAKRO_MKFS_FAT mkfs.fat PATHS /usr/sbin /sbin)
get_filename_component(dakro_shared ${PROJECT_SOURCE_DIR}/../shared ABSOLUTE)
set(DAKRO_FREEDOS_IMAGE ${dakro_shared}/freedos/freedos722.img
    CACHE FILEPATH "The FreeDOS boot floppy of the FreeDOS tests")

if(NOT DAKRO_QEMU OR NOT DAKRO_MTOOLS OR NOT DAKRO_MKFS_FAT)
  add_skipped_suite(freedos.
    "the FreeDOS tests need the Debian packages qemu-system-x86 mtools dosfstools")
  return()
endif()
# Each run boots for a second or more, and the large tokens take seconds.
add_e2e_suite(freedos.
  ENVIRONMENT DAKRO_BACKEND=freedos DAKRO_PROGRAM=${DAKRO_DOS_PROGRAM}
              DAKRO_EMULATOR=${DAKRO_QEMU} DAKRO_TIMEOUT=${DAKRO_TIMEOUT}
              DAKRO_BOOT_IMAGE=${DAKRO_FREEDOS_IMAGE} DAKRO_MTOOLS=${DAKRO_MTOOLS}
              DAKRO_MKFS_FAT=${DAKRO_MKFS_FAT}
  PROPERTIES TIMEOUT 600)
