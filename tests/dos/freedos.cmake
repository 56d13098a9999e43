# The end-to-end suite against the DOS program under FreeDOS on QEMU's
# emulated PC: a DOS kernel and shell of their own, which tell a full disk
# and the DOS file attributes as DOS does. The boot floppy is FreeDOS's,
# found in shared/freedos beside the source tree unless DAKRO_FREEDOS_IMAGE
# names another; the tests copy it and never write it. A boot takes about a
# second, so its workflow runs the suite, not the test command.
find_program(DAKRO_QEMU qemu-system-i386)
find_program(DAKRO_MKFS_FAT mkfs.fat PATHS /usr/sbin /sbin)
get_filename_component(dakro_shared ${PROJECT_SOURCE_DIR}/../shared ABSOLUTE)
set(DAKRO_FREEDOS_IMAGE ${dakro_shared}/freedos/freedos722.img
    CACHE FILEPATH "The FreeDOS boot floppy of the FreeDOS tests")

if(NOT DAKRO_QEMU OR NOT DAKRO_MTOOLS OR NOT DAKRO_MKFS_FAT)
  dakro_skipped_suite(freedos. freedos
    "the FreeDOS tests need the Debian packages qemu-system-x86 mtools dosfstools")
  return()
endif()
if(NOT EXISTS ${DAKRO_FREEDOS_IMAGE})
  dakro_skipped_suite(freedos. freedos
    "the FreeDOS tests need a FreeDOS boot floppy at ${DAKRO_FREEDOS_IMAGE} (DAKRO_FREEDOS_IMAGE)")
  return()
endif()
# Each run boots for a second or more, and the large tokens take seconds.
dakro_test_suite(dakro_e2e_tests PREFIX freedos. SYSTEM freedos TIMEOUT 600
  ENVIRONMENT DAKRO_BACKEND=freedos DAKRO_PROGRAM=${DAKRO_DOS_PROGRAM}
              DAKRO_EMULATOR=${DAKRO_QEMU} DAKRO_TIMEOUT=${DAKRO_TIMEOUT}
              DAKRO_BOOT_IMAGE=${DAKRO_FREEDOS_IMAGE} DAKRO_MTOOLS=${DAKRO_MTOOLS}
              DAKRO_MKFS_FAT=${DAKRO_MKFS_FAT})
# The DOS grading loop of examples/, run as stored under FreeDOS.
dakro_test(freedos.example.grade EMULATED SYSTEM freedos TIMEOUT 300
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/examples/grade_freedos.sh
                   ${PROJECT_SOURCE_DIR}/examples/dos/GRADE.BAT ${DAKRO_DOS_PROGRAM} ${DAKRO_QEMU}
                   ${DAKRO_TIMEOUT} ${DAKRO_FREEDOS_IMAGE} ${DAKRO_MTOOLS} ${DAKRO_MKFS_FAT})
