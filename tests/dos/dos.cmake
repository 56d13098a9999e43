# The DOS program, built with g++ -m16 in a build tree of its own, and the
# end-to-end suite run against it under DOSBox and, with
# DAKRO_FREEDOS_TESTS, under FreeDOS. Without the tools the tests are
# reported as skipped, naming the packages that bring them.
find_program(DAKRO_TIMEOUT timeout)
find_program(DAKRO_NICE nice)
# Only the case of a FAT disk image needs mtools; without it that case alone
# is skipped.
find_program(DAKRO_MTOOLS mtools)
find_file(DAKRO_STUBS_32 gnu/stubs-32.h PATHS /usr/include/x86_64-linux-gnu /usr/include
          NO_DEFAULT_PATH)

# A test that only says why the tests named `prefix` cannot run.
function(add_skipped_suite prefix reason)
  add_test(NAME ${prefix}e2e COMMAND ${dakro_label_skip} ${CMAKE_COMMAND} -E echo
           "skipped: ${reason}")
  set_tests_properties(${prefix}e2e PROPERTIES SKIP_REGULAR_EXPRESSION "^skipped:")
endfunction()

if(NOT DAKRO_TIMEOUT OR NOT DAKRO_NICE OR NOT DAKRO_STUBS_32)
  if(DAKRO_DOS_TESTS)
    add_skipped_suite(dos. "the DOS tests need the Debian package g++-multilib")
  endif()
  if(DAKRO_FREEDOS_TESTS)
    add_skipped_suite(freedos. "the FreeDOS tests need the Debian package g++-multilib")
  endif()
  return()
endif()

include(ExternalProject)
set(dakro_dos_dir ${CMAKE_BINARY_DIR}/dos)
set(DAKRO_DOS_PROGRAM ${dakro_dos_dir}/dakro.exe)
ExternalProject_Add(dakro_dos
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${dakro_dos_dir}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/dos.cmake
             -DBUILD_TESTING=OFF
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${DAKRO_DOS_PROGRAM}
  INSTALL_COMMAND "")
add_dependencies(dakro_e2e_tests dakro_dos)

if(DAKRO_FREEDOS_TESTS)
  include(dos/freedos.cmake)
endif()
if(NOT DAKRO_DOS_TESTS)
  return()
endif()

find_program(DAKRO_DOSBOX dosbox)
if(NOT DAKRO_DOSBOX)
  add_skipped_suite(dos. "the DOS tests need the Debian package dosbox")
  return()
endif()
add_e2e_suite(dos. EMULATED
  ENVIRONMENT DAKRO_BACKEND=dosbox DAKRO_PROGRAM=${DAKRO_DOS_PROGRAM}
              DAKRO_EMULATOR=${DAKRO_DOSBOX} DAKRO_TIMEOUT=${DAKRO_TIMEOUT} DAKRO_NICE=${DAKRO_NICE}
              DAKRO_MTOOLS=${DAKRO_MTOOLS}
  PROPERTIES TIMEOUT 300)

add_test(NAME dos.package.zip
         COMMAND ${dakro_label_skip} sh ${CMAKE_CURRENT_SOURCE_DIR}/package/dos_zip_test.sh ${dakro_dos_dir} ${DAKRO_DOSBOX}
                 ${DAKRO_TIMEOUT})
set_tests_properties(dos.package.zip PROPERTIES TIMEOUT 120)
list(APPEND dakro_emulated_tests dos.package.zip)

# The DOS grading loop of examples/, run as stored under DOSBox by the
# command that the texts give.
add_test(NAME dos.example.grade
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/examples/grade_dos.sh
                 ${PROJECT_SOURCE_DIR}/examples/dos/GRADE.BAT ${DAKRO_DOS_PROGRAM} ${DAKRO_DOSBOX}
                 ${DAKRO_TIMEOUT} ${PROJECT_SOURCE_DIR}/README.md
                 ${PROJECT_SOURCE_DIR}/packaging/dakro-dos.txt)
set_tests_properties(dos.example.grade PROPERTIES TIMEOUT 300)
list(APPEND dakro_emulated_tests dos.example.grade)
