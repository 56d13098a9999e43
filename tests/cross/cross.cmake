# The programs cross-built for other Linux machines, aarch64 and the
# big-endian s390x, by clang with Debian's cross C libraries and binutils (they
# install beside g++-multilib, which the cross g++ packages would remove), and
# the end-to-end suite run against each under qemu-user; its workflow runs
# them, not the test command, whose posix suite runs the same code natively.
# On aarch64 that is the program without a C library, which ships there as on
# x86-64 (suite aarch64.), and the C-library program beside it
# (aarch64.posix.); on s390x the C-library program.
# Without the tools one test is reported as skipped, naming the packages that
# bring them. The programs are built by their workflow's build step
# (dakro_cross_programs), not by the test command's.
include(ExternalProject)
find_program(DAKRO_CLANGXX clang++)
add_custom_target(dakro_cross_programs)

# Each machine: its name in the triple, Debian's name for it, its emulator.
foreach(dakro_machine "aarch64 arm64" "s390x s390x")
  separate_arguments(dakro_machine)
  list(GET dakro_machine 0 dakro_cpu)
  list(GET dakro_machine 1 dakro_debian)
  set(dakro_triple ${dakro_cpu}-linux-gnu)
  find_program(DAKRO_QEMU_${dakro_cpu} qemu-${dakro_cpu}-static)
  find_program(DAKRO_LD_${dakro_cpu} ${dakro_triple}-ld)
  file(GLOB dakro_cross_libstdcxx /usr/lib/gcc-cross/${dakro_triple}/*/libstdc++.a)
  set(dakro_cross_packages "clang binutils-${dakro_triple} libc6-dev-${dakro_debian}-cross \
libstdc++-12-dev-${dakro_debian}-cross qemu-user-static")
  if(NOT DAKRO_CLANGXX OR NOT DAKRO_QEMU_${dakro_cpu} OR NOT DAKRO_LD_${dakro_cpu}
     OR NOT EXISTS /usr/${dakro_triple}/lib/libc.a OR NOT dakro_cross_libstdcxx)
    dakro_skipped_suite(${dakro_cpu}. cross
      "the ${dakro_cpu} tests need the Debian packages ${dakro_cross_packages}")
    continue()
  endif()

  # The system layers built for the machine, the one it ships first: its
  # suite is named for the machine, the others' for their layer after it.
  set(dakro_builds posix-libc)
  if(dakro_cpu STREQUAL "aarch64")
    set(dakro_builds linux-nolibc posix-libc)
  endif()
  list(GET dakro_builds 0 dakro_shipped)
  foreach(dakro_build_system IN LISTS dakro_builds)
    set(dakro_suffix "")
    set(dakro_cross_dir ${CMAKE_BINARY_DIR}/${dakro_cpu})
    set(dakro_cross_target dakro_${dakro_cpu})
    if(NOT dakro_build_system STREQUAL dakro_shipped)
      # posix-libc: the suite of the program over the C library, posix.*
      string(REGEX REPLACE "-.*" "." dakro_suffix ${dakro_build_system})
      set(dakro_cross_dir ${CMAKE_BINARY_DIR}/${dakro_cpu}-${dakro_build_system})
      set(dakro_cross_target dakro_${dakro_cpu}_${dakro_build_system})
    endif()
    ExternalProject_Add(${dakro_cross_target}
      SOURCE_DIR ${PROJECT_SOURCE_DIR}
      BINARY_DIR ${dakro_cross_dir}
      CMAKE_ARGS -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=${dakro_cpu}
                 -DCMAKE_CXX_COMPILER=${DAKRO_CLANGXX} -DCMAKE_CXX_COMPILER_TARGET=${dakro_triple}
                 -DDAKRO_SYSTEM=${dakro_build_system}
      BUILD_ALWAYS ON
      BUILD_BYPRODUCTS ${dakro_cross_dir}/dakro
      INSTALL_COMMAND ""
      EXCLUDE_FROM_ALL ON)
    add_dependencies(dakro_cross_programs ${dakro_cross_target})
    # The native suite, with the program and the emulator it runs under.
    dakro_test_suite(dakro_e2e_tests PREFIX ${dakro_cpu}.${dakro_suffix} SYSTEM cross TIMEOUT 120
      ENVIRONMENT DAKRO_BACKEND=native DAKRO_PROGRAM=${dakro_cross_dir}/dakro
                  DAKRO_EMULATOR=${DAKRO_QEMU_${dakro_cpu}})
  endforeach()
endforeach()
