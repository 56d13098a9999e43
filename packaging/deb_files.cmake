# Run by cpack once the installed files are staged: what a Debian package
# carries beside them, its changelog and lintian's overrides.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share")
# Modes are set here, not left to the umask of whoever makes the package.
set(file_mode PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(dir_mode PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                         WORLD_READ WORLD_EXECUTE)

file(READ "${CMAKE_CURRENT_LIST_DIR}/changelog.in" changelog)
string(CONFIGURE "${changelog}" changelog @ONLY)
file(WRITE "${staged}/doc/dakro/changelog" "${changelog}")
execute_process(COMMAND gzip -9n "${staged}/doc/dakro/changelog" COMMAND_ERROR_IS_FATAL ANY)
file(CHMOD "${staged}/doc/dakro/changelog.gz" ${file_mode})

file(MAKE_DIRECTORY "${staged}/lintian/overrides")
file(CHMOD "${staged}/lintian" "${staged}/lintian/overrides" ${dir_mode})
file(COPY_FILE "${CMAKE_CURRENT_LIST_DIR}/lintian-overrides" "${staged}/lintian/overrides/dakro")
file(CHMOD "${staged}/lintian/overrides/dakro" ${file_mode})
