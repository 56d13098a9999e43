# The end-to-end suite run against the Windows program (cmake/other_systems.cmake)
# under Wine. Without the tools one test is reported as skipped, naming the
# packages that bring them.
find_program(DAKRO_WINE wine)
find_program(DAKRO_WINEBOOT wineboot)
find_program(DAKRO_WINESERVER wineserver)

if(NOT TARGET dakro_windows OR NOT DAKRO_WINE OR NOT DAKRO_WINEBOOT OR NOT DAKRO_WINESERVER)
  dakro_skipped_suite(wine. wine
    "the Windows tests need the Debian packages g++-mingw-w64-x86-64-posix wine wine64")
  return()
endif()
set(DAKRO_WINDOWS_PROGRAM ${dakro_windows_dir}/dakro.exe)

# The prefix is the user's, one for each Wine version, in the user's cache
# folder and shared by every build tree (prefix.sh); -DDAKRO_WINE_PREFIX=PATH
# names another.
if(NOT DAKRO_WINE_PREFIX)
  execute_process(COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/wine/prefix.sh where ${DAKRO_WINE}
                          ${CMAKE_BINARY_DIR}/wine/prefix
                  OUTPUT_VARIABLE DAKRO_WINE_PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
set(dakro_wine_runner ${CMAKE_BINARY_DIR}/wine/wine)
# Debian's `wine` is a shell script that chooses Wine's loader, which then
# looks for a preloader that Debian leaves out and, finding none, starts
# itself once more: the tests start that loader directly, and where its
# preloader is missing, as it is started the second time.
get_filename_component(dakro_wine_script ${DAKRO_WINE} REALPATH)
get_filename_component(dakro_wine_dir ${dakro_wine_script} DIRECTORY)
find_program(DAKRO_WINE_LOADER wine64 PATHS ${dakro_wine_dir}/../lib/wine NO_DEFAULT_PATH)
set(dakro_wine_start ${DAKRO_WINE})
set(dakro_wine_loader_env)
if(DAKRO_WINE_LOADER)
  set(dakro_wine_start ${DAKRO_WINE_LOADER})
  set(dakro_wine_loader_env "WINELOADER='${DAKRO_WINE_LOADER}'")
  if(NOT EXISTS ${DAKRO_WINE_LOADER}-preloader)
    string(APPEND dakro_wine_loader_env " WINELOADERNOEXEC=1")
  endif()
endif()
# The emulator command of the Windows programs: Wine in the prefix above.
configure_file(wine/wine.in ${dakro_wine_runner} @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)

# Tiny Windows programs that stand for other programs on a grader's machine:
# one holds the lock on a score file by which runs take turns, one keeps a
# score file open without letting others write it, one is a named pipe that
# never sends a byte, one reads the console after a run that paused on it,
# one presses Ctrl-C at the console during a run, one is an interpreter that
# tells which standard handles it was given. Each is run through Wine as the
# checker is.
# windows.h without the parts that they never use compiles in a third less time.
set(dakro_small_program_flags -O2 -static -DWIN32_LEAN_AND_MEAN -Wall -Wextra -Werror)
set(dakro_wine_helpers)
foreach(dakro_helper hold_lock hold_open silent_pipe next_in_console control_event
                      interpreter_handles)
  set(dakro_helper_program ${CMAKE_BINARY_DIR}/wine/${dakro_helper}.exe)
  add_custom_command(OUTPUT ${dakro_helper_program}
    COMMAND ${DAKRO_MINGW_CXX} ${dakro_small_program_flags} -o ${dakro_helper_program}
            ${CMAKE_CURRENT_SOURCE_DIR}/wine/${dakro_helper}.cc
    DEPENDS wine/${dakro_helper}.cc)
  list(APPEND dakro_wine_helpers ${dakro_helper_program})
endforeach()
add_custom_target(dakro_wine_helpers DEPENDS ${dakro_wine_helpers})

# Where the prefix is for a user and a Wine version.
dakro_test(wine.prefix.where SYSTEM wine TIMEOUT 30
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/wine/prefix_test.sh
                   ${CMAKE_CURRENT_SOURCE_DIR}/wine/prefix.sh)

# Wine's first start in a new prefix takes seconds; it is done once, before
# the tests, rather than inside the first of them.
dakro_test(wine.prefix SYSTEM wine TIMEOUT 300 PROPERTIES FIXTURES_SETUP wine_prefix
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/wine/prefix.sh ${DAKRO_WINE_PREFIX}
                   ${DAKRO_WINEBOOT} ${DAKRO_WINESERVER} ${DAKRO_WINE})

# The end-to-end suite against the Windows program.
add_dependencies(dakro_e2e_tests dakro_windows dakro_wine_helpers)
dakro_test_suite(dakro_e2e_tests PREFIX wine. SYSTEM wine EMULATED TIMEOUT 120
  ENVIRONMENT DAKRO_BACKEND=wine DAKRO_PROGRAM=${DAKRO_WINDOWS_PROGRAM}
              DAKRO_EMULATOR=${dakro_wine_runner} DAKRO_WINDOWS_HELPERS=${CMAKE_BINARY_DIR}/wine
  PROPERTIES FIXTURES_REQUIRED wine_prefix)

dakro_test(wine.package.zip SYSTEM wine EMULATED TIMEOUT 120 ENVIRONMENT ${dakro_package_tools}
           LABELS package PROPERTIES FIXTURES_REQUIRED wine_prefix
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/package/zip_test.sh ${dakro_windows_dir}
                   ${DAKRO_WINE} ${DAKRO_WINE_PREFIX} ${DAKRO_MINGW_OBJDUMP})

# The Windows grading loop of examples/, run as written in Wine's cmd on
# a solution of each kind.
set(dakro_solutions ${CMAKE_BINARY_DIR}/wine/solution.exe)
add_custom_command(OUTPUT ${dakro_solutions}
  COMMAND ${DAKRO_MINGW_CXX} ${dakro_small_program_flags} -o ${dakro_solutions}
          ${CMAKE_CURRENT_SOURCE_DIR}/examples/solution.cc
  DEPENDS examples/solution.cc)
add_custom_target(dakro_wine_solutions ALL DEPENDS ${dakro_solutions})
dakro_test(wine.example.grade SYSTEM wine EMULATED TIMEOUT 300 PROPERTIES FIXTURES_REQUIRED wine_prefix
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/examples/grade_windows.sh
                   ${PROJECT_SOURCE_DIR}/examples/windows/grade.bat ${DAKRO_WINDOWS_PROGRAM}
                   ${DAKRO_WINE} ${DAKRO_WINE_PREFIX} ${dakro_solutions})
