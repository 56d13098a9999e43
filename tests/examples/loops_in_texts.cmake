# Checks that the texts point to grading loops that are there and show them
# as they are: every file of examples/ that a document names exists, and the
# excerpt of the Linux loop in the manual page's EXAMPLES is the loop's own
# lines. Run as cmake -DSOURCE=<source tree> -P loops_in_texts.cmake.

set(failed FALSE)

# Every name of a file or folder under examples/ in the documents, with / or
# \ between its parts (the Windows and DOS texts use \), must be in the tree.
file(GLOB texts RELATIVE ${SOURCE} ${SOURCE}/README.md ${SOURCE}/CONTRIBUTING.md
     ${SOURCE}/doc/*.md ${SOURCE}/doc/*.1 ${SOURCE}/packaging/*.txt)
set(named 0)
foreach(text IN LISTS texts)
  file(READ ${SOURCE}/${text} content)
  string(REGEX MATCHALL "examples[/\\][A-Za-z0-9_.-]+([/\\][A-Za-z0-9_.-]+)*" paths "${content}")
  foreach(path IN LISTS paths)
    # A name at the end of a sentence keeps the sentence's full stop.
    string(REGEX REPLACE "\\.+$" "" path "${path}")
    string(REPLACE "\\" "/" path "${path}")
    math(EXPR named "${named} + 1")
    if(NOT EXISTS ${SOURCE}/${path})
      message(SEND_ERROR "${text} names ${path}, which is not in the tree")
      set(failed TRUE)
    endif()
  endforeach()
endforeach()
if(named EQUAL 0)
  message(SEND_ERROR "no document names a file of examples/")
  set(failed TRUE)
endif()

# The manual page's excerpt: the lines between .nf and .fi in EXAMPLES, out
# of troff's escapes, must be lines of the Linux loop as they stand there,
# at one indentation.
file(READ ${SOURCE}/doc/dakro.1 page)
string(FIND "${page}" "\n.SH EXAMPLES\n" at)
if(at EQUAL -1)
  message(SEND_ERROR "doc/dakro.1 has no EXAMPLES")
  set(failed TRUE)
else()
  string(SUBSTRING "${page}" ${at} -1 examples)
  string(REGEX MATCH "\n\\.nf\n(.*)\n\\.fi\n" block "${examples}")
  set(excerpt "${CMAKE_MATCH_1}")
  if(excerpt STREQUAL "")
    message(SEND_ERROR "doc/dakro.1 shows no lines of the loop in EXAMPLES")
    set(failed TRUE)
  else()
    string(REPLACE "\\-" "-" excerpt "${excerpt}")
    string(REPLACE "\\e" "\\" excerpt "${excerpt}")
    file(READ ${SOURCE}/examples/linux/grade.sh loop)
    set(found FALSE)
    foreach(indent IN ITEMS "" "    " "        " "            ")
      string(REGEX REPLACE "([^\n]+)" "${indent}\\1" shown "${excerpt}")
      string(FIND "\n${loop}" "\n${shown}\n" where)
      if(NOT where EQUAL -1)
        set(found TRUE)
      endif()
    endforeach()
    if(NOT found)
      message(SEND_ERROR "doc/dakro.1 shows lines that examples/linux/grade.sh does not hold")
      set(failed TRUE)
    endif()
  endif()
endif()

if(NOT failed)
  message("the texts name ${named} files of examples/, all there, and show the Linux loop as it is")
endif()
