# Run by cpack once the installed files are staged: what a Debian package
# carries beside them, its changelog and lintian's overrides, what an
# administrator takes to each judge and the grading loops.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share")
# Modes are set here, not left to the umask of whoever makes the package.
set(file_mode PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(program_mode PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                             WORLD_READ WORLD_EXECUTE)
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

# What goes to each judge, laid out as in the build tree's judges/: the
# output-validator folder, whose run is the staged dakro-validator (stripped
# already), and CMS's checker. Programs, so under lib, not share.
set(judges "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/lib/dakro/judges")
set(validator "${judges}/output_validators/dakro")
file(MAKE_DIRECTORY "${validator}" "${judges}/cms")
file(CHMOD "${judges}/.." "${judges}" "${judges}/output_validators" "${validator}"
     "${judges}/cms" ${dir_mode})
file(COPY_FILE "${CMAKE_CURRENT_LIST_DIR}/judges/build" "${validator}/build")
file(COPY_FILE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/dakro-validator" "${validator}/run")
file(COPY_FILE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/dakro-cms" "${judges}/cms/checker")
file(CHMOD "${validator}/build" "${validator}/run" "${judges}/cms/checker" ${program_mode})

# The grading loops of examples/, as documentation; the scripts among them
# stay executable.
set(examples "${CMAKE_CURRENT_LIST_DIR}/../examples")
file(GLOB_RECURSE example_files RELATIVE "${examples}" "${examples}/*")
foreach(example IN LISTS example_files)
  set(staged_example "${staged}/doc/dakro/examples/${example}")
  get_filename_component(folder "${staged_example}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${examples}/${example}" "${staged_example}")
  file(READ "${examples}/${example}" start LIMIT 2)
  if(start MATCHES "^#!")
    file(CHMOD "${staged_example}" ${program_mode})
  else()
    file(CHMOD "${staged_example}" ${file_mode})
  endif()
endforeach()
file(GLOB_RECURSE example_folders LIST_DIRECTORIES true "${staged}/doc/dakro/examples/*")
foreach(folder "${staged}/doc/dakro/examples" ${example_folders})
  if(IS_DIRECTORY "${folder}")
    file(CHMOD "${folder}" ${dir_mode})
  endif()
endforeach()
