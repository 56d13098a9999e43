# Checks that every text that shows a grading loop shows the loop of
# examples/ byte for byte, so the loops that the tests run are the loops the
# texts give. Run as cmake -DSOURCE=<source tree> -P loops_in_texts.cmake.

# The loop `file` as a text shows it: every line not empty indented by four
# blanks, or in the escapes of the manual page's troff when `form` is troff.
function(shown file form out)
  file(READ ${SOURCE}/examples/${file} loop)
  # The batch files are stored with CR LF; the texts show their lines.
  string(REPLACE "\r" "" loop "${loop}")
  if(form STREQUAL "troff")
    string(REPLACE "\\" "\\e" loop "${loop}")
    string(REPLACE "-" "\\-" loop "${loop}")
  else()
    string(REGEX REPLACE "([^\n]+)" "    \\1" loop "${loop}")
  endif()
  set(${out} "${loop}" PARENT_SCOPE)
endfunction()

set(failed FALSE)
foreach(pair IN ITEMS README.md:linux/grade.sh:markdown README.md:windows/grade.bat:markdown
                      README.md:dos/GRADE.BAT:markdown packaging/dakro.txt:windows/grade.bat:text
                      packaging/dakro-dos.txt:dos/GRADE.BAT:text doc/dakro.1:linux/grade.sh:troff)
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 text)
  list(GET pair 1 loop)
  list(GET pair 2 form)
  shown(${loop} ${form} wanted)
  file(READ ${SOURCE}/${text} content)
  string(FIND "${content}" "${wanted}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "${text} does not show examples/${loop} as it is")
    set(failed TRUE)
  endif()
endforeach()
if(NOT failed)
  message("every text shows the grading loops of examples/ as they are")
endif()
