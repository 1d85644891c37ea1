# The include check of the layers, on a small tree of its own: a folder may
# include its own headers and those of the folders and single headers it
# uses, and nothing else (not a used folder's subfolders either).
#   cmake -DCHECK=<cmake/check_layers.cmake> -DWORK=<scratch dir> -P check_layers_test.cmake
file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/src/low/low.h "#pragma once\n")
file(WRITE ${WORK}/src/low/deep/deep.h "#pragma once\n")
file(WRITE ${WORK}/src/mid/one.h "#pragma once\n")
file(WRITE ${WORK}/src/mid/other.h "#pragma once\n")
file(WRITE ${WORK}/src/high/high.h "#pragma once\n")

set(failures 0)
# name | the line of src/up/up.cpp | what up/ uses, comma-separated | expected to pass
set(cases
  "own header|#include \"up/up.h\"|low|TRUE"
  "a used folder|#include \"low/low.h\"|low,mid|TRUE"
  "a used single header|#include \"mid/one.h\"|low,mid/one.h|TRUE"
  "system headers are not checked|#include <cstdio>|low|TRUE"
  "an unused folder|#include \"high/high.h\"|low,mid|FALSE"
  "the other header of a single-header use|#include \"mid/other.h\"|low,mid/one.h|FALSE"
  "a subfolder of a used folder|#include \"low/deep/deep.h\"|low|FALSE")
foreach(c ${cases})
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 name)
  list(GET parts 1 line)
  list(GET parts 2 uses)
  list(GET parts 3 pass)
  string(REPLACE "," ";" uses "${uses}")
  file(WRITE ${WORK}/src/up/up.h "#pragma once\n")
  file(WRITE ${WORK}/src/up/up.cpp "${line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DFOLDER=up "-DUSES=${uses}" -DROOT=${WORK}/src
      -DSTAMP=${WORK}/stamp -P ${CHECK}
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  if(pass AND NOT rc EQUAL 0)
    message(SEND_ERROR "${name}: refused\n${err}")
    math(EXPR failures "${failures} + 1")
  elseif(NOT pass AND rc EQUAL 0)
    message(SEND_ERROR "${name}: let through")
    math(EXPR failures "${failures} + 1")
  elseif(NOT pass AND NOT err MATCHES "src/up/up.cpp includes .*: up/ may use only")
    message(SEND_ERROR "${name}: the message does not name the file and the rule\n${err}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) failed")
endif()
