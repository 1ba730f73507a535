# One static library per layer, and the rules of which layer may use which.
#
# wardex_layer(<target> DIR <dir> [DEPENDS <layers...>] [LIBS <system libs...>])
# declares a layer library built from every source under src/<dir>. A layer
# may link only the layers listed for it in WARDEX_ALLOWED_<target>, and may
# include headers only from itself and from the layers it links (through the
# include prefixes listed in WARDEX_INCLUDES_<target>). Inside a layer, the
# pairs of WARDEX_FORBIDDEN_<target> ("<files prefix>|<include prefix>") are
# refused, and the packages of WARDEX_PACKAGES_<target> stand in their listed
# order: a package may include only itself and the packages before it, save
# the arrows of WARDEX_PACKAGE_EXCEPTIONS_<target>; files directly in
# WARDEX_PACKAGE_ROOT_<target> stand above every package; a private header
# serves its own folder (WARDEX_PRIVATE_EXCEPTIONS_<target> below). Breaking a rule is a build
# error: the link rule at configure time, the include rules by a check that
# runs before the layer compiles. Both #include "..." and #include <...> of
# our own headers are checked.

set(WARDEX_LAYER_ROOT ${CMAKE_SOURCE_DIR}/src)
set(WARDEX_LAYERS_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# Which layers each layer may link (arrows of the architecture), and below
# which header prefixes each may include; the table "<!-- layers -->" of
# docs/ARCHITECTURE.md shows both, and the architecture_map test checks it.
set(WARDEX_ALLOWED_wardex_dd "")
set(WARDEX_ALLOWED_wardex_aiger "")
set(WARDEX_ALLOWED_wardex_minisat "")
set(WARDEX_ALLOWED_qrx "")
set(WARDEX_ALLOWED_qrx_ic3 qrx)
set(WARDEX_ALLOWED_tenic3 wardex_dd wardex_aiger wardex_minisat)
set(WARDEX_ALLOWED_tessel wardex_dd wardex_minisat)
set(WARDEX_ALLOWED_caldra tessel wardex_dd wardex_aiger qrx qrx_ic3 tenic3)
set(WARDEX_ALLOWED_wardex_lite tessel wardex_dd)
set(WARDEX_ALLOWED_wardex_layer wardex_lite caldra tessel wardex_dd qrx qrx_ic3)
set(WARDEX_ALLOWED_wardex_main wardex_layer wardex_lite caldra tessel wardex_dd)

# The header prefixes (relative to src/) each layer may include. Engines
# are reached from above only through their C API headers (the api/ folders).
set(WARDEX_INCLUDES_wardex_dd libs/dd/)
set(WARDEX_INCLUDES_wardex_aiger libs/aiger/)
set(WARDEX_INCLUDES_wardex_minisat libs/minisat/)
set(WARDEX_INCLUDES_qrx qrx/)
set(WARDEX_INCLUDES_qrx_ic3 qrx/)
set(WARDEX_INCLUDES_tenic3 tenic3/ libs/dd/ libs/aiger/ libs/minisat/)
set(WARDEX_INCLUDES_tessel tessel/ libs/dd/ libs/minisat/)
set(WARDEX_INCLUDES_caldra caldra/ tessel/ libs/dd/ libs/aiger/ qrx/api/ qrx/ic3/api/ tenic3/api/)
set(WARDEX_INCLUDES_wardex_lite wardex-lite/ tessel/ libs/dd/)
set(WARDEX_INCLUDES_wardex_layer wardex/ wardex-lite/ caldra/ tessel/ libs/dd/ qrx/api/ qrx/ic3/api/)
set(WARDEX_INCLUDES_wardex_main main/ wardex/ wardex-lite/ caldra/ tessel/ libs/dd/)

# The tool's own layers keep the same rule: their cores never include a
# shell (the tool's commands start from wardex/shell/cinit, which the
# start-up table hands to the core).
set(WARDEX_FORBIDDEN_wardex_layer "wardex/core/|wardex/shell/" "wardex/core/|tessel/shell/")
set(WARDEX_FORBIDDEN_caldra "caldra/core/|tessel/shell/" "caldra/core/|caldra/shell/")
# The light layer's core never includes its own shell (its commands start
# from wardex-lite/shell/cinit); its code writer's command and the helpers
# the monitor commands share with it (codegenCmd.cpp, rvFront.cpp) still
# use the framework's command table and property selection.
set(WARDEX_FORBIDDEN_wardex_lite "wardex-lite/core/|wardex-lite/shell/")

# The packages of the SMT solver, ground first. The table
# "<!-- packages: qrx -->" of docs/ARCHITECTURE.md says what each
# holds; the architecture_map test checks it against this list.
set(WARDEX_PACKAGE_ROOT_qrx qrx/)
set(WARDEX_PACKAGES_qrx
    infrastructure terms printer preprocessing simplification dpll proof theory itp encoders euf la dl laz bv fp arr na tmanager model env existelim opt smtlib api)
set(WARDEX_PACKAGE_EXCEPTIONS_qrx "")

# The packages of the SMT IC3 engine, ground first. The table
# "<!-- packages: qrx_ic3 -->" of docs/ARCHITECTURE.md says what each
# holds; the architecture_map test checks it against this list.
set(WARDEX_PACKAGE_ROOT_qrx_ic3 qrx/ic3/)
set(WARDEX_PACKAGES_qrx_ic3 model unroll solver options witness prover qrxsolver bmc card live core sat reduce smt abs param kind ctigar linearize rlive select horn facade api)
set(WARDEX_PACKAGE_EXCEPTIONS_qrx_ic3 "")

# The packages of the AIG engine library, ground first. The table
# "<!-- packages: tenic3 -->" of docs/ARCHITECTURE.md says what each
# holds; the architecture_map test checks it against this list.
set(WARDEX_PACKAGE_ROOT_tenic3 tenic3/)
set(WARDEX_PACKAGES_tenic3 utils prover aig sat options model cnf unroll bmc ic3 kind itp live proof sim factory session api)
set(WARDEX_PACKAGE_EXCEPTIONS_tenic3 "")

# Inside the framework the core never reaches the shell: the shell hands the
# core its start, stop and interactive functions at start-up.
set(WARDEX_FORBIDDEN_tessel "tessel/core/|tessel/shell/")

# The packages of the framework's core, ground first. The table
# "<!-- packages: tessel -->" of docs/ARCHITECTURE.md says what each
# holds; the architecture_map test checks it against this list.
# A package includes only itself and packages listed before it; what a
# lower package needs from a higher one, the higher one registers at its
# init (an option trigger, a hook).
set(WARDEX_PACKAGE_ROOT_tessel tessel/core/)
set(WARDEX_PACKAGES_tessel
    utils opt node set parser hrc compile wff sexp dd rbc enc trans fsm automata sat trace prob compile/build hrc/flattener mc ltl bmc simulate cinit)
# Upward arrows that remain, "<lower>><higher>", each with its reason.
# None remain: the error manager's messages that make, read or print nodes
# are compiled in node/ (declared with the rest of the error manager), and
# the "in definition of" trail is printed through the printer node registers.
set(WARDEX_PACKAGE_EXCEPTIONS_tessel "")

# The packages of the extended checker's core, ground first. The table
# "<!-- packages: caldra -->" of docs/ARCHITECTURE.md says what each
# holds; the architecture_map test checks it against this list.
set(WARDEX_PACKAGE_ROOT_caldra caldra/core/)
set(WARDEX_PACKAGES_caldra compile node abstraction/utils/e2e quorix/enc quorix/models quorix/checkers ltl2invar sugar bapsl automata quorix/unroll quorix/bmc quorix/wff quorix/exec quorix/simulate kltl psynth prob/patterns prob quorix aig ebr hrc/dumpers hrc absbmc simp/range_red simp/fsm simp sym2ex hrc/acceleration texec invmc ltlmc ebrmc ctp crmc gr invgen cores ic3 vidori psynth/param icoimc qe/utils qe/qrx qe/hybrid qe/structural qe abstraction cegar dizuz time/dependency time/walker time/printers time/hrc/dumpers time/wff/rewrite time/infinite_trace time/trace time/simulate time/untime time cinit)
set(WARDEX_PACKAGE_EXCEPTIONS_caldra "")

# The packages of the light monitor layer, ground first. The table
# "<!-- packages: wardex_lite -->" of docs/ARCHITECTURE.md says what each
# holds; the architecture_map test checks it against this list.
set(WARDEX_PACKAGE_ROOT_wardex_lite wardex-lite/core/)
set(WARDEX_PACKAGES_wardex_lite addons_core rvsynth codegen)
set(WARDEX_PACKAGE_EXCEPTIONS_wardex_lite "")

# The packages of the full layer's core, ground first. The table
# "<!-- packages: wardex_layer -->" of docs/ARCHITECTURE.md says what each
# holds; the architecture_map test checks it against this list.
set(WARDEX_PACKAGE_ROOT_wardex_layer wardex/core/)
set(WARDEX_PACKAGES_wardex_layer booleanizer codegen rvqrx network cinit)
set(WARDEX_PACKAGE_EXCEPTIONS_wardex_layer "")

# A private header (a name ending in "_private.h" or "_int.h") serves the
# files of its own folder and of the folders below it; every layer's check
# refuses it elsewhere. The pairs "<file>|<header>" of
# WARDEX_PRIVATE_EXCEPTIONS_<target> remain, each with its reason and the
# change that removes it.

# The hybrid abstraction imposes the order it computes (predicate variables
# beside their atoms, or an order file of the abstract model) with the BDD
# encoder's reshuffle of the levels, which has no public entry; a public
# order-forcing entry taking a list of names would remove the exception.
set(WARDEX_PRIVATE_EXCEPTIONS_caldra
    "caldra/core/abstraction/hybrid/AbstractionHybrid.cpp|tessel/core/enc/bdd/BddEnc_private.h")

# Every include prefix that names one of our layers; an include with none of
# these prefixes is a system or third-party header and is not checked.
set(WARDEX_ALL_LAYER_PREFIXES libs/ qrx/ tenic3/ tessel/ caldra/ wardex-lite/ wardex/ main/)

function(wardex_layer target)
  cmake_parse_arguments(L "" "DIR" "DEPENDS;LIBS;EXCLUDE" ${ARGN})
  if(NOT DEFINED WARDEX_ALLOWED_${target})
    message(FATAL_ERROR "wardex_layer: unknown layer '${target}'")
  endif()
  foreach(dep IN LISTS L_DEPENDS)
    if(NOT dep IN_LIST WARDEX_ALLOWED_${target})
      message(FATAL_ERROR "layering: '${target}' may not link '${dep}' (allowed: ${WARDEX_ALLOWED_${target}})")
    endif()
  endforeach()

  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${WARDEX_LAYER_ROOT}/${L_DIR}/*.cpp ${WARDEX_LAYER_ROOT}/${L_DIR}/*.c)
  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS
       ${WARDEX_LAYER_ROOT}/${L_DIR}/*.h ${WARDEX_LAYER_ROOT}/${L_DIR}/*.hpp)
  # Grammars and scanners are checked too; their generated code is built elsewhere.
  file(GLOB_RECURSE grammars CONFIGURE_DEPENDS
       ${WARDEX_LAYER_ROOT}/${L_DIR}/*.y ${WARDEX_LAYER_ROOT}/${L_DIR}/*.l)
  foreach(ex IN LISTS L_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${WARDEX_LAYER_ROOT}/${ex}/")
    list(FILTER hdrs EXCLUDE REGEX "${WARDEX_LAYER_ROOT}/${ex}/")
    list(FILTER grammars EXCLUDE REGEX "${WARDEX_LAYER_ROOT}/${ex}/")
  endforeach()

  if(NOT srcs)
    # A layer that has no code yet still exists as a library, so that the
    # link graph is the final one from the start.
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${empty} "// layer ${target}: no code yet\n")
    set(srcs ${empty})
  endif()

  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.layering.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLAYER=${target}
            "-DALLOWED=${WARDEX_INCLUDES_${target}}"
            "-DPREFIXES=${WARDEX_ALL_LAYER_PREFIXES}"
            "-DFORBIDDEN=${WARDEX_FORBIDDEN_${target}}"
            "-DPACKAGE_ROOT=${WARDEX_PACKAGE_ROOT_${target}}"
            "-DPACKAGES=${WARDEX_PACKAGES_${target}}"
            "-DPACKAGE_EXCEPTIONS=${WARDEX_PACKAGE_EXCEPTIONS_${target}}"
            "-DPRIVATE_EXCEPTIONS=${WARDEX_PRIVATE_EXCEPTIONS_${target}}"
            "-DFILES=${srcs};${hdrs};${grammars}" -DROOT=${WARDEX_LAYER_ROOT}
            -DSTAMP=${stamp}
            -P ${WARDEX_LAYERS_CMAKE_DIR}/CheckLayerIncludes.cmake
    DEPENDS ${srcs} ${hdrs} ${grammars} ${WARDEX_LAYERS_CMAKE_DIR}/CheckLayerIncludes.cmake
            ${WARDEX_LAYERS_CMAKE_DIR}/WardexLayers.cmake
    COMMENT "Checking the includes of layer ${target}"
    VERBATIM)
  add_custom_target(${target}_layering DEPENDS ${stamp})

  add_library(${target} STATIC ${srcs} ${hdrs})
  add_dependencies(${target} ${target}_layering)
  # The layers also make up the shared library libwardex (src/main/libwardex),
  # so their code is position-independent. No symbol of ours is interposed
  # (the library exports only its C shims), which keeps calls inside the
  # layers as direct and inlinable as in a position-dependent build.
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE -fno-semantic-interposition)
  target_include_directories(${target} PUBLIC ${WARDEX_LAYER_ROOT})
  target_link_libraries(${target} PUBLIC ${L_DEPENDS} ${L_LIBS})
endfunction()
