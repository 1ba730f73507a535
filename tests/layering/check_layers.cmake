# Plants one file at a time in a small project that declares its layers with
# cmake/WardexLayers.cmake, runs the include check of the planted file's
# layer as the build does, and compares the outcome with the case's
# expectation: the check must refuse every include the layer, core/shell,
# package and private-header rules forbid, whether written with quotes or angle brackets, and
# let the others through.
#
#   cmake -DWARDEX_CMAKE_DIR=<tree>/cmake -DWORK=<scratch dir> -DGENERATOR=<gen>
#         -P check_layers.cmake

# Each case: name, planted file (below src/), its include line, and "ok" or
# a text the refusal must contain. The planted file's first folder names its
# layer (layer_of below).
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
    # The packages of the SMT solver: the engine below proofs and theories,
    # each theory solver placed before it is added.
    "qrx_engine_includes_theory|qrx/dpll/planted.cpp|#include \"qrx/theory/TheorySolver.h\"|package dpll stands below theory"
    "qrx_engine_includes_tmanager|qrx/dpll/planted.cpp|#include \"qrx/tmanager/TheoryManager.h\"|package dpll stands below tmanager"
    "qrx_engine_includes_proof|qrx/dpll/planted.h|#include <qrx/proof/ProofManager.h>|package dpll stands below proof"
    "qrx_proof_includes_theory|qrx/proof/planted.cpp|#include \"qrx/theory/TheoryEq.h\"|package proof stands below theory"
    "qrx_terms_includes_engine|qrx/terms/planted.h|#include \"qrx/dpll/Clause.h\"|package terms stands below dpll"
    "qrx_ground_includes_terms|qrx/infrastructure/planted.cpp|#include <qrx/terms/TermManager.h>|package infrastructure stands below terms"
    "qrx_itp_includes_env|qrx/itp/planted.cpp|#include \"qrx/env/Environment.h\"|package itp stands below env"
    "qrx_theory_includes_engine|qrx/theory/planted.cpp|#include \"qrx/dpll/DpllSolver.h\"|ok"
    "qrx_itp_includes_theory|qrx/itp/planted.cpp|#include <qrx/theory/TheorySolver.h>|ok"
    "qrx_itp_includes_tmanager|qrx/itp/planted.cpp|#include <qrx/tmanager/TheoryManager.h>|package itp stands below tmanager"
    "qrx_solver_includes_tmanager|qrx/na/planted.cpp|#include \"qrx/tmanager/TheoryManager.h\"|package na stands below tmanager"
    "qrx_tmanager_includes_solvers|qrx/tmanager/planted.cpp|#include \"qrx/arr/ArrSolverInterface.h\"|ok"
    "qrx_model_includes_tmanager|qrx/model/planted.cpp|#include <qrx/tmanager/TheoryManager.h>|ok"
    "qrx_unplaced_solver|qrx/strings/planted.cpp|#include \"qrx/theory/TheorySolver.h\"|package strings has no place in the package order"
    "qrx_euf_includes_theory|qrx/euf/planted.cpp|#include \"qrx/theory/TheorySolver.h\"|ok"
    "qrx_itp_includes_euf|qrx/itp/planted.cpp|#include \"qrx/euf/Egraph.h\"|package itp stands below euf"
    "qrx_euf_includes_env|qrx/euf/planted.h|#include <qrx/env/Environment.h>|package euf stands below env"
    "qrx_la_includes_theory|qrx/la/planted.cpp|#include \"qrx/theory/TheoryEq.h\"|ok"
    "qrx_euf_includes_la|qrx/euf/planted.cpp|#include \"qrx/la/Solver.h\"|package euf stands below la"
    # The SMT-LIB readers stand between the environment and the C API.
    "qrx_smtlib_includes_api|qrx/smtlib/planted.cpp|#include \"qrx/api/Records.h\"|package smtlib stands below api"
    "qrx_smtlib_includes_env|qrx/smtlib/planted.cpp|#include <qrx/env/Environment.h>|ok"
    "qrx_api_includes_smtlib|qrx/api/planted.cpp|#include \"qrx/smtlib/SmtLibTermParser.h\"|ok"
    # The AIG engine library: IC3 stands above bounded model checking and
    # below the engine factory.
    "tenic3_bmc_includes_ic3|tenic3/bmc/planted.cpp|#include \"tenic3/ic3/IC3.h\"|package bmc stands below ic3"
    "tenic3_ic3_includes_bmc|tenic3/ic3/planted.cpp|#include \"tenic3/bmc/BMC.h\"|ok"
    # The tool's own cores never include a shell.
    "wardex_core_own_shell|wardex/core/cinit/planted.cpp|#include \"wardex/shell/qrxRvCmd.h\"|wardex/core/ may not include wardex/shell/"
    "wardex_core_framework_shell|wardex/core/codegen/planted.cpp|#include <tessel/shell/cmd/cmdInt.h>|wardex/core/ may not include tessel/shell/"
    "wardex_shell_includes_core|wardex/shell/cinit/planted.cpp|#include \"wardex/core/cinit/wardex.h\"|ok"
    "lite_core_own_shell|wardex-lite/core/codegen/planted.cpp|#include \"wardex-lite/shell/rvsynth/rvCmd.h\"|wardex-lite/core/ may not include wardex-lite/shell/"
    "lite_root_own_shell|wardex-lite/core/planted.cpp|#include <wardex-lite/shell/cinit/WardexLiteShell.h>|wardex-lite/core/ may not include wardex-lite/shell/"
    "lite_shell_includes_core|wardex-lite/shell/rvsynth/planted.cpp|#include \"wardex-lite/core/rvsynth/rv.h\"|ok"
    "caldra_core_framework_shell|caldra/core/cinit/planted.cpp|#include \"tessel/shell/cmd/cmd.h\"|caldra/core/ may not include tessel/shell/"
    # The monitor layers' packages: monitors below code generation, the layer's own root files above every package.
    "lite_monitors_include_codegen|wardex-lite/core/rvsynth/planted.cpp|#include \"wardex-lite/core/codegen/codegen.h\"|package rvsynth stands below codegen"
    "lite_codegen_includes_monitors|wardex-lite/core/codegen/planted.cpp|#include \"wardex-lite/core/rvsynth/rv.h\"|ok"
    "lite_package_includes_root|wardex-lite/core/codegen/planted.cpp|#include <wardex-lite/core/wardex_lite.h>|package codegen stands below the files of wardex-lite/core/"
    "lite_root_includes_packages|wardex-lite/core/planted.cpp|#include \"wardex-lite/core/codegen/codegenCmd.h\"|ok"
    "full_codegen_includes_init|wardex/core/codegen/planted.cpp|#include \"wardex/core/cinit/wardex.h\"|package codegen stands below cinit"
    "full_shell_includes_core|wardex/shell/planted.cpp|#include \"wardex/core/codegen/codegen_fmu.h\"|ok"
    # A private header serves its own folder and the folders below it, in
    # any layer; the pairs the layers list as exceptions pass.
    "private_from_another_layer|caldra/core/time/planted.cpp|#include \"tessel/core/trace/Trace_private.h\"|a private header of tessel/core/trace/"
    "private_from_a_higher_package|tessel/core/mc/planted.cpp|#include <tessel/core/trace/Trace_private.h>|a private header of tessel/core/trace/"
    "private_header_from_a_header|caldra/core/time/planted.h|#include \"tessel/core/compile/symb_table/SymbTable_private.h\"|a private header of tessel/core/compile/symb_table/"
    "internal_header_from_another_layer|wardex/core/codegen/planted.cpp|#include \"caldra/core/ic3/ic3_smt_int.h\"|a private header of caldra/core/ic3/"
    "private_from_its_folder|tessel/core/trace/planted.cpp|#include \"tessel/core/trace/Trace_private.h\"|ok"
    "private_from_a_subfolder|tessel/core/trace/exec/planted.cpp|#include \"tessel/core/trace/Trace_private.h\"|ok"
    "private_from_a_sub_package|tessel/core/compile/build/planted.cpp|#include \"tessel/core/compile/compileWrite_private.h\"|ok"
    # The finite-state monitor's class is its package's own: neither the
    # code generators nor the SMT monitor reach it.
    "fsm_monitor_from_codegen|wardex-lite/core/codegen/planted.cpp|#include \"wardex-lite/core/rvsynth/rvFsm_private.h\"|a private header of wardex-lite/core/rvsynth/"
    "fsm_monitor_from_smt_monitor|wardex/core/rvqrx/planted.cpp|#include <wardex-lite/core/rvsynth/rvFsm_private.h>|a private header of wardex-lite/core/rvsynth/"
    "fsm_monitor_from_its_package|wardex-lite/core/rvsynth/planted.cpp|#include \"wardex-lite/core/rvsynth/rvFsm_private.h\"|ok"
    "base_of_derived_traces|caldra/core/time/planted.cpp|#include \"tessel/core/trace/TraceBase.h\"|ok"
    # The SMT monitor reaches the IC3 front end through its public header.
    "monitor_refused_the_internal_header|wardex/core/rvqrx/rvQrx.cpp|#include \"caldra/core/ic3/ic3_smt_int.h\"|a private header of caldra/core/ic3/")

set(layer_of_tessel tessel)
set(layer_of_qrx qrx)
set(layer_of_tenic3 tenic3)
set(layer_of_caldra caldra)
set(layer_of_wardex wardex_layer)
set(layer_of_wardex-lite wardex_lite)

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
  string(REGEX REPLACE "/.*" "" dir "${planted}")
  set(layer ${layer_of_${dir}})
  file(REMOVE_RECURSE ${project}/src/tessel ${project}/src/qrx ${project}/src/wardex
       ${project}/src/caldra ${project}/src/wardex-lite ${project}/src/tenic3)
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
