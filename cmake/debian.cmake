# The Debian package of the Linux programs: besides the programs, the manual
# pages and the copyright file. Included by the blocks of the linux and posix
# systems.

# The manual page goes out compressed as Debian wants it, without a name or
# time in the gzip header, so the same page always gives the same bytes.
find_program(DAKRO_GZIP gzip REQUIRED)
execute_process(COMMAND ${DAKRO_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/doc/dakro.1
                OUTPUT_FILE ${PROJECT_BINARY_DIR}/dakro.1.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${PROJECT_BINARY_DIR}/dakro.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# One page tells of the programs for other judges, every program of the
# system's block but dakro, under each one's name.
set(dakro_judges ${dakro_programs})
list(REMOVE_ITEM dakro_judges dakro)
foreach(program IN LISTS dakro_judges)
  execute_process(COMMAND ${DAKRO_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/doc/dakro-judges.1
                  OUTPUT_FILE ${PROJECT_BINARY_DIR}/${program}.1.gz COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${PROJECT_BINARY_DIR}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS doc/dakro.1 doc/dakro-judges.1)
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The maintainer comes from Debian's own DEBFULLNAME and DEBEMAIL, when the
# build is configured or when the package is made (packaging/deb.cmake).
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
endif()
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/deb.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/deb_files.cmake)
