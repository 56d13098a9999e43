# The end-to-end suite run against the DOS program (cmake/other_systems.cmake)
# under DOSBox and under FreeDOS. Without the tools one test of each suite is
# reported as skipped, naming the packages that bring them.
find_program(DAKRO_TIMEOUT timeout)
find_program(DAKRO_NICE nice)
# Only the case of a FAT disk image needs mtools; without it that case alone
# is skipped.
find_program(DAKRO_MTOOLS mtools)

if(NOT TARGET dakro_dos OR NOT DAKRO_TIMEOUT OR NOT DAKRO_NICE)
  dakro_skipped_suite(dos. dos "the DOS tests need the Debian package g++-multilib")
  dakro_skipped_suite(freedos. freedos "the FreeDOS tests need the Debian package g++-multilib")
  return()
endif()
set(DAKRO_DOS_PROGRAM ${dakro_dos_dir}/dakro.exe)
add_dependencies(dakro_e2e_tests dakro_dos)

include(dos/freedos.cmake)

find_program(DAKRO_DOSBOX dosbox)
if(NOT DAKRO_DOSBOX)
  dakro_skipped_suite(dos. dos "the DOS tests need the Debian package dosbox")
  return()
endif()
# Preloaded into each DOSBox of the suite, to take its start-up picture out.
add_library(dakro_dosbox_no_splash MODULE dos/dosbox_no_splash.c)
set_target_properties(dakro_dosbox_no_splash PROPERTIES PREFIX ""
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
target_link_libraries(dakro_dosbox_no_splash PRIVATE dakro_warnings ${CMAKE_DL_LIBS})
add_dependencies(dakro_e2e_tests dakro_dosbox_no_splash)
dakro_test_suite(dakro_e2e_tests PREFIX dos. SYSTEM dos EMULATED TIMEOUT 300
  ENVIRONMENT DAKRO_BACKEND=dosbox DAKRO_PROGRAM=${DAKRO_DOS_PROGRAM}
              DAKRO_EMULATOR_PRELOAD=${CMAKE_CURRENT_BINARY_DIR}/dakro_dosbox_no_splash.so
              DAKRO_EMULATOR=${DAKRO_DOSBOX} DAKRO_TIMEOUT=${DAKRO_TIMEOUT} DAKRO_NICE=${DAKRO_NICE}
              DAKRO_MTOOLS=${DAKRO_MTOOLS})

dakro_test(dos.package.zip SYSTEM dos EMULATED TIMEOUT 120 ENVIRONMENT ${dakro_package_tools}
           LABELS package
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/package/dos_zip_test.sh ${dakro_dos_dir}
                   ${DAKRO_DOSBOX} ${DAKRO_TIMEOUT})

# The DOS grading loop of examples/, run as stored under DOSBox by the
# command that the texts give.
dakro_test(dos.example.grade SYSTEM dos EMULATED TIMEOUT 300
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/examples/grade_dos.sh
                   ${PROJECT_SOURCE_DIR}/examples/dos/GRADE.BAT ${DAKRO_DOS_PROGRAM}
                   ${DAKRO_DOSBOX} ${DAKRO_TIMEOUT} ${PROJECT_SOURCE_DIR}/README.md
                   ${PROJECT_SOURCE_DIR}/packaging/dakro-dos.txt
                   ${CMAKE_CURRENT_BINARY_DIR}/dakro_dosbox_no_splash.so)
