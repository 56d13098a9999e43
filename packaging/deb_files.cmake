# Run by cpack once the installed files are staged: what a Debian package
# carries beside them, its changelog and lintian's overrides.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share")

file(READ "${CMAKE_CURRENT_LIST_DIR}/changelog.in" changelog)
string(CONFIGURE "${changelog}" changelog @ONLY)
file(WRITE "${staged}/doc/dakro/changelog" "${changelog}")
execute_process(COMMAND gzip -9n "${staged}/doc/dakro/changelog" COMMAND_ERROR_IS_FATAL ANY)

file(MAKE_DIRECTORY "${staged}/lintian/overrides")
file(COPY_FILE "${CMAKE_CURRENT_LIST_DIR}/lintian-overrides" "${staged}/lintian/overrides/dakro")
