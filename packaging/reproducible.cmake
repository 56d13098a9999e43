# The same commit gives the same bytes, wherever and whenever it is built:
# every time that a build or a package writes (the Windows program's link
# time, the times of the files in the zips and in the Debian package) is
# SOURCE_DATE_EPOCH, taken from the commit's date when the user sets none.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(DAKRO_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE DAKRO_SOURCE_DATE_EPOCH
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # A new commit configures the build again, for its own date.
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --path-format=absolute
                            --git-path logs/HEAD
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE dakro_git_log
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(EXISTS "${dakro_git_log}")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dakro_git_log})
    endif()
  endif()
endif()
if(NOT DAKRO_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(STATUS "No SOURCE_DATE_EPOCH and no commit: the packages hold the times they are made")
  return()
endif()
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${DAKRO_SOURCE_DATE_EPOCH})
# cpack reads the time from its own environment (packaging/package_time.cmake).
set(CPACK_DAKRO_SOURCE_DATE_EPOCH ${DAKRO_SOURCE_DATE_EPOCH})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_time.cmake)
