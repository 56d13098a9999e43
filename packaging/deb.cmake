# Read by cpack before it makes a package: the Debian package's maintainer.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
elseif(NOT CPACK_DEBIAN_PACKAGE_MAINTAINER)
  message(WARNING "DEBFULLNAME and DEBEMAIL are not set: this package names no real "
                  "maintainer and is for local use only. Set both before making a package "
                  "to publish.")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "dakro local build <dakro@localhost>")
endif()
