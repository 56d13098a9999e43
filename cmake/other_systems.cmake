# The programs of Windows and DOS, built from a Linux build for their suites
# and packages, each in a build tree of its own (build/windows, build/dos) by
# its toolchain file where that toolchain is found: the target dakro_SYSTEM,
# built when a target that needs it is, and its folder in dakro_SYSTEM_dir.
# Where a toolchain is missing, dakro_SYSTEM_packages names the Debian
# packages that bring it.
include(ExternalProject)

function(dakro_other_system system toolchain)
  set(dir ${CMAKE_BINARY_DIR}/${system})
  ExternalProject_Add(dakro_${system}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${dir}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/${toolchain}
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${dir}/dakro.exe
    INSTALL_COMMAND ""
    EXCLUDE_FROM_ALL ON)
  set(dakro_${system}_dir ${dir} PARENT_SCOPE)
endfunction()

# Windows: cross-compiled by mingw-w64 (cmake/mingw-w64.cmake).
find_program(DAKRO_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(DAKRO_MINGW_OBJDUMP x86_64-w64-mingw32-objdump)
if(DAKRO_MINGW_CXX AND DAKRO_MINGW_OBJDUMP)
  dakro_other_system(windows mingw-w64.cmake)
else()
  set(dakro_windows_packages g++-mingw-w64-x86-64-posix)
endif()

# DOS: real-mode code built by the host's g++ -m16 (cmake/dos.cmake), which
# needs the 32-bit headers of g++-multilib.
find_file(DAKRO_STUBS_32 gnu/stubs-32.h PATHS /usr/include/x86_64-linux-gnu /usr/include
          NO_DEFAULT_PATH)
if(DAKRO_STUBS_32)
  dakro_other_system(dos dos.cmake)
else()
  set(dakro_dos_packages g++-multilib)
endif()
