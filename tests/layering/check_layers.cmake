# Plants one file at a time in a small project that declares its layers with
# cmake/WardexLayers.cmake, runs the include check of the framework layer (or
# of a monitor layer) as the build does, and compares the outcome with the case's expectation: the
# check must refuse every include the layer and package rules forbid, whether
# written with quotes or angle brackets, and let the others through.
#
#   cmake -DWARDEX_CMAKE_DIR=<tree>/cmake -DWORK=<scratch dir> -DGENERATOR=<gen>
#         -P check_layers.cmake

# Each case: name, planted file (below src/), its include line, "ok" or a
# text the refusal must contain, and the layer checked (tessel when left out).
cmake_minimum_required(VERSION 3.25)

set(cases
    "core_quotes_shell|tessel/core/utils/planted.cpp|#include \"tessel/shell/cmd/cmd.h\"|tessel/core/ may not include tessel/shell/"
    "core_angle_shell|tessel/core/cinit/planted.cpp|#include <tessel/shell/cmd/cmd.h>|tessel/core/ may not include tessel/shell/"
    "core_header_shell|tessel/core/node/planted.h|#  include <tessel/shell/cinit/TesselShell.h>|tessel/core/ may not include tessel/shell/"
    "shell_includes_core|tessel/shell/cmd/planted.cpp|#include \"tessel/core/compile/compile.h\"|ok"
    "lower_includes_higher|tessel/core/utils/planted.cpp|#include \"tessel/core/compile/compile.h\"|package utils stands below compile"
    "lower_includes_higher_angle|tessel/core/node/planted.cpp|#include <tessel/core/prob/prob.h>|package node stands below prob"
    "grammar_includes_higher|tessel/core/utils/planted.y|#include \"tessel/core/wff/wff.h\"|package utils stands below wff"
    "higher_includes_lower|tessel/core/compile/planted.cpp|#include <tessel/core/utils/utils.h>|ok"
    "same_package|tessel/core/utils/planted.cpp|#include \"tessel/core/utils/utils.h\"|ok"
    "unlisted_package|tessel/core/newpkg/planted.cpp|#include \"tessel/core/utils/utils.h\"|package newpkg has no place in the package order"
    "engine_internals|tessel/shell/cmd/planted.cpp|#include <qrx/term/Term.h>|includes \"qrx/term/Term.h\""
    "system_header|tessel/core/utils/planted.cpp|#include <vector>|ok"
    "lite_monitors_include_codegen|wardex-lite/core/rvsynth/planted.cpp|#include \"wardex-lite/core/codegen/codegen.h\"|package rvsynth stands below codegen|wardex_lite"
    "lite_codegen_includes_monitors|wardex-lite/core/codegen/planted.cpp|#include \"wardex-lite/core/rvsynth/rv.h\"|ok|wardex_lite"
    "lite_package_includes_root|wardex-lite/core/codegen/planted.cpp|#include <wardex-lite/core/wardex_lite.h>|package codegen stands below the files of wardex-lite/core/|wardex_lite"
    "lite_root_includes_packages|wardex-lite/core/planted.cpp|#include \"wardex-lite/core/codegen/codegenCmd.h\"|ok|wardex_lite"
    "full_codegen_includes_init|wardex/core/codegen/planted.cpp|#include \"wardex/core/cinit/wardex.h\"|package codegen stands below cinit|wardex_layer"
    "full_shell_includes_core|wardex/shell/planted.cpp|#include \"wardex/core/codegen/codegen_fmu.h\"|ok|wardex_layer")

set(project ${WORK}/project)
set(build ${WORK}/build)
file(REMOVE_RECURSE ${WORK})
configure_file(${CMAKE_CURRENT_LIST_DIR}/CMakeLists.txt.in ${project}/CMakeLists.txt @ONLY)
file(WRITE ${project}/src/libs/dd/dd.cpp "// no code\n")

set(failures "")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" c "${c}")
  list(GET c 0 name)
  list(GET c 1 planted)
  list(GET c 2 line)
  list(GET c 3 expected)
  set(layer tessel)
  list(LENGTH c fields)
  if(fields GREATER 4)
    list(GET c 4 layer)
  endif()
  file(REMOVE_RECURSE ${project}/src/tessel ${project}/src/wardex-lite ${project}/src/wardex)
  file(WRITE ${project}/src/${planted} "// planted by the layering test\n${line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${project} -B ${build} -G ${GENERATOR}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    list(APPEND failures "${name}: the project does not configure:\n${out}")
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --target ${layer}_layering
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL "ok")
    if(NOT rc EQUAL 0)
      list(APPEND failures "${name}: refused, expected to pass:\n${out}")
    endif()
  elseif(rc EQUAL 0)
    list(APPEND failures "${name}: passed, expected a refusal naming '${expected}'")
  else()
    string(FIND "${out}" "${expected}" pos)
    if(pos EQUAL -1)
      list(APPEND failures "${name}: refused without naming '${expected}':\n${out}")
    endif()
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" msg)
  message(FATAL_ERROR "${msg}")
endif()
list(LENGTH cases n)
message(STATUS "layering: ${n} cases as expected")
