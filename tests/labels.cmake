# Sets the labels of the tests of a GoogleTest suite once CTest knows them:
# those that the variable LIST names get LABELS, the rows of the suite
# BoundTest among them BOUND_LABELS, each a list separated by commas.
function(dakro_label_tests list labels bound_labels)
  string(REPLACE "," ";" labels "${labels}")
  string(REPLACE "," ";" bound_labels "${bound_labels}")
  foreach(test IN LISTS ${list})
    if(test MATCHES "(^|\\.)BoundTest\\.")
      set_tests_properties("${test}" PROPERTIES LABELS "${bound_labels}")
    else()
      set_tests_properties("${test}" PROPERTIES LABELS "${labels}")
    endif()
  endforeach()
endfunction()
