# The DOS program, built with g++ -m16 in a build tree of its own, and the
# end-to-end suite run against it under DOSBox. Without the tools the tests
# are reported as skipped, naming the packages that bring them.
find_program(DAKRO_DOSBOX dosbox)
find_program(DAKRO_TIMEOUT timeout)
# Only the case of a FAT disk image needs mtools; without it that case alone
# is skipped.
find_program(DAKRO_MTOOLS mtools)
find_file(DAKRO_STUBS_32 gnu/stubs-32.h PATHS /usr/include/x86_64-linux-gnu /usr/include
          NO_DEFAULT_PATH)
set(dakro_dos_packages "dosbox g++-multilib")

if(NOT DAKRO_DOSBOX OR NOT DAKRO_TIMEOUT OR NOT DAKRO_STUBS_32)
  add_test(NAME dos.e2e COMMAND ${dakro_label_skip} ${CMAKE_COMMAND} -E echo
           "skipped: the DOS tests need the Debian packages ${dakro_dos_packages}")
  set_tests_properties(dos.e2e PROPERTIES SKIP_REGULAR_EXPRESSION "^skipped:")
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

# The same end-to-end suite, built to run the DOS program.
add_executable(dakro_dos_e2e_tests ${dakro_e2e_sources})
target_compile_definitions(dakro_dos_e2e_tests PRIVATE DAKRO_BUILT_PROGRAM="${DAKRO_DOS_PROGRAM}"
                                                       DAKRO_TESTING_DOS_PROGRAM
                                                       DAKRO_DOSBOX="${DAKRO_DOSBOX}"
                                                       DAKRO_TIMEOUT="${DAKRO_TIMEOUT}")
if(DAKRO_MTOOLS)
  target_compile_definitions(dakro_dos_e2e_tests PRIVATE DAKRO_MTOOLS="${DAKRO_MTOOLS}")
endif()
target_link_libraries(dakro_dos_e2e_tests PRIVATE dakro_test_support dakro_warnings
                      GTest::gtest_main util)
add_dependencies(dakro_dos_e2e_tests dakro_dos)
gtest_discover_tests(dakro_dos_e2e_tests
  TEST_PREFIX dos.
  PROPERTIES TIMEOUT 300 ${dakro_one_core})

add_test(NAME dos.package.zip
         COMMAND ${dakro_label_skip} sh ${CMAKE_CURRENT_SOURCE_DIR}/package/dos_zip_test.sh ${dakro_dos_dir} ${DAKRO_DOSBOX}
                 ${DAKRO_TIMEOUT})
set_tests_properties(dos.package.zip PROPERTIES TIMEOUT 120)
