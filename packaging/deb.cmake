# Read by cpack before it makes a package: the Debian package's maintainer,
# and the time of its files.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/package_time.cmake)
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
elseif(NOT CPACK_DEBIAN_PACKAGE_MAINTAINER)
  # A package names a maintainer who can be written to; a made-up one fails
  # lintian and misleads its users. Nothing is made without one.
  message(FATAL_ERROR "The Debian package needs its maintainer: set DEBFULLNAME to the "
                      "maintainer's name and DEBEMAIL to the maintainer's address, as in\n"
                      "  DEBFULLNAME=\"Ana Popescu\" DEBEMAIL=ana.popescu@example.org cpack -G DEB")
endif()
