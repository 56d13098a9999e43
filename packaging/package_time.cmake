# Read by cpack before it makes a package: the time of every file in it, the
# commit's (packaging/reproducible.cmake) unless SOURCE_DATE_EPOCH is set.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND DEFINED CPACK_DAKRO_SOURCE_DATE_EPOCH)
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_DAKRO_SOURCE_DATE_EPOCH})
endif()
