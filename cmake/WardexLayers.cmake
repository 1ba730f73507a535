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
# WARDEX_PACKAGE_ROOT_<target> stand above every package. Breaking a rule is a build
# error: the link rule at configure time, the include rules by a check that
# runs before the layer compiles. Both #include "..." and #include <...> of
# our own headers are checked.

set(WARDEX_LAYER_ROOT ${CMAKE_SOURCE_DIR}/src)
set(WARDEX_LAYERS_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# Which layers each layer may link (arrows of the architecture).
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

# Which header prefixes (relative to src/) each layer may include. Engines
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

# The packages of the SMT solver, ground first: infrastructure (exceptions,
# containers, numbers, configuration), terms (the term manager, and the
# theory literal over an atom term), printer (the term printers: SMT-LIB 1
# and 2 text of terms, sorts and whole problems, which every package above
# may write), preprocessing (the rewrite stack, and
# the passes that need no more than terms: top-level propagation, the free
# coder), simplification (normalisers, simplifiers, the polarity record),
# dpll (the CDCL engine with its clause sink, its resolution proof nodes and
# their simplifier; it reaches the theories only through
# dpll::TheoryInterface, which the theory manager implements), proof (what
# is made of a refutation: exported proofs, unsat cores; it reaches the
# theories through TheoryProofExport), theory (the abstract theory solver,
# theory equalities), itp (interpolation over refutations and theory
# interpolants; it reaches the theory manager through
# itp::TheoryItpSource), encoders (the constraint encoder: operators no
# theory solver decides become side constraints, and with interpolation the
# kept operators are abstracted per interpolation group). Each theory (euf,
# the E-graph of equality; la, the linear arithmetic core: delta-rationals,
# rows, mappers, tableau and simplex; dl, the difference-logic solver, a
# graph over la's delta-rationals and mappers kept as a companion of the
# simplex that nothing creates yet; laz, the integer layer over la:
# Diophantine elimination, and the linear arithmetic theory solver over
# both; bv, bit-blasting: bit literals, clause sinks and the bit-blasters;
# fp, floating point as bit-vectors: the classification of floating-point
# terms and the encoder of floating-point operators into bit-vector
# circuits; arr, the array solver over the E-graph; na, the non-linear
# arithmetic solver over the linear one) is a package of its own between
# encoders and tmanager: it implements TheorySolver and its interpolation.
# tmanager, the theory manager, creates and owns the six theory solvers and
# stands above all of them. model, the model store (the values of a
# satisfiable check, with the ad-hoc calculators that replay the
# eliminations of unconstrained terms), stands above the theories, whose
# E-graph it uses, and reads values through the theory manager. env, the
# solver environment that assembles engine, manager and interpolation,
# existelim (quantifier elimination over linear arithmetic and Booleans,
# and the simplifiers of its results; its checks run in sub-environments),
# opt, the optimising environment with its objectives, searches and
# engines (the CDCL engine runs its searches through a driver opt installs),
# smtlib, the SMT-LIB readers (their term builder needs only terms; the
# script front end works through the environment, and the C API builds
# terms with the builder), and api, the C API over them, stand last. No
# exceptions.
set(WARDEX_PACKAGE_ROOT_qrx qrx/)
set(WARDEX_PACKAGES_qrx
    infrastructure terms printer preprocessing simplification dpll proof theory itp encoders euf la dl laz bv fp arr na tmanager model env existelim opt smtlib api)
set(WARDEX_PACKAGE_EXCEPTIONS_qrx "")

# The packages of the SMT IC3 engine, ground first: model (properties and
# transition systems over solver terms, the model manager with its rewrites,
# witness builders and SMT-LIB dump, the term walkers they share), unroll
# (copies of formulas over time steps), solver (the contract of the solvers
# the provers talk to, and the interface of their factories with the names
# of the back ends, which the option manager lists), options (the option
# records, the option manager and the solver configurations it makes),
# witness (the independent witness checker and the version text), prover
# (the prover interface with its callbacks, learnt information, error and
# statistics, and the prover modes), qrxsolver (the solver over the SMT solver's environment and
# its factory "quorix"; the lookup of factories by name stands here, above
# the options it reads), bmc (bounded model checking with lassos), card
# (at most k of a list of Boolean literals as one term, by a sorting
# network), live (liveness to safety: ranking relations, the encoder and
# the refiner of abstract lassos), core (the IC3 core: frames, proof
# obligations, modules, recurrence queries), sat (Boolean IC3 with its modules and learnt clauses;
# its liveness handler), reduce (the reduction of inductive invariants to
# inductive subsets; the recurrence invariant checkers and their factories),
# smt (the pieces of SMT IC3: preimages of cubes by projection, cubes
# widened by interpolation), abs (implicit predicate abstraction: the
# abstractor, the predicate store of the refiners, the predicate minimiser,
# the interpolating refiner, which registers itself with the "quorix"
# factory), kind (k-induction, optionally over the abstraction), ctigar
# (IC3 over abstract cubes refined at counterexamples to induction),
# linearize (IC3 with implicit abstraction for every model that is not
# purely Boolean, non-linear products abstracted into fmul and refined by
# lemmas about it), rlive (the liveness prover by chains of reachability
# queries), select (the choice of the prover by mode and model features,
# above every prover), horn (constrained Horn clauses: their record, reader
# and writer, the rewriting to one relation and the conversion into a
# transition system), facade (the engine's one object for its clients over
# the record of its state, and the witness builders it puts in front of the
# model's chain), api (the C interface over the facade, the only way in
# from above).
set(WARDEX_PACKAGE_ROOT_qrx_ic3 qrx/ic3/)
set(WARDEX_PACKAGES_qrx_ic3 model unroll solver options witness prover qrxsolver bmc card live core sat reduce smt abs param kind ctigar linearize rlive select horn facade api)
set(WARDEX_PACKAGE_EXCEPTIONS_qrx_ic3 "")

# The packages of the AIG engine library, ground first: utils (CPU timers,
# memory figure, statistics helpers), prover (the abstract engine with its
# exception and callbacks; the factory that makes engines by name is defined
# in factory, above every engine), aig (the hash-consed AIG manager), sat
# (the SAT interface and its MiniSat back end with their named factories),
# options (the engines' option set, which lists the engines and the solvers),
# model (the AIG transition system with its AIGER import and export, its
# ternary evaluation and its cone-of-influence manager), cnf (simple and
# cut-based CNF conversion), unroll (time frames of a model), bmc (bounded
# model checking), ic3 (IC3: cubes, frames, proof obligations, literal
# activity, SAT contexts; k-liveness runs a companion BMC; invariant
# reduction), kind (k-induction), itp (interpolation: frame unrolling with
# its own variables, clause groups over a proof-producing solver with
# McMillan interpolants, and the interpolation engines), live (liveness to
# safety around another engine), proof (certificate checkers and their
# SMT-LIB scripts), sim (rarity-guided bit-parallel simulation), factory
# (engines by name, the version banner), api (the C interface, the only way in from
# above).
set(WARDEX_PACKAGE_ROOT_tenic3 tenic3/)
set(WARDEX_PACKAGES_tenic3 utils prover aig sat options model cnf unroll bmc ic3 kind itp live proof sim factory session api)
set(WARDEX_PACKAGE_EXCEPTIONS_tenic3 "")

# Inside the framework the core never reaches the shell: the shell hands the
# core its start, stop and interactive functions at start-up.
set(WARDEX_FORBIDDEN_tessel "tessel/core/|tessel/shell/")

# The packages of the framework's core, ground first. A package includes only
# itself and packages listed before it; what a lower package needs from a
# higher one, the higher one registers at its init (an option trigger, a hook).
# The expression manager belongs to compile, not to wff: every one of its
# makers simplifies by the types the symbol table gives, and the symbol
# table, the type checker and the flattener build through it, so the two are
# one unit. wff holds what stands on a compiled model (formula rewriters,
# logic recognisers, word-to-Boolean, formula depth) and the operators on
# constant expressions that the ADD leaves of dd combine with.
#
# The options stand right above the ground: walkers, the node manager and the
# printers read verbosity and output options through the table's accessors,
# while the options know nothing of nodes. The registry itself (OptsHandler)
# is ground, so the error manager and the logger, which sit below the table,
# read the verbosity, the program name and the input file through it by name.
set(WARDEX_PACKAGE_ROOT_tessel tessel/core/)
set(WARDEX_PACKAGES_tessel
    utils opt node set parser hrc compile wff sexp dd rbc enc trans fsm automata sat trace prob compile/build hrc/flattener mc ltl bmc simulate cinit)
# Upward arrows that remain, "<lower>><higher>", each with its reason.
# None remain: the error manager's messages that make, read or print nodes
# are compiled in node/ (declared with the rest of the error manager), and
# the "in definition of" trail is printed through the printer node registers.
set(WARDEX_PACKAGE_EXCEPTIONS_tessel "")

# The packages of the extended checker's core, ground first: compile (the
# extended language's type checking, theory check and compilation walkers),
# node (its normaliser and printers), abstraction/utils/e2e (porting nodes,
# types, traces and symbols between environments: the trace checks port
# traces with it), quorix/enc (the
# SMT encoder: timed solver variables, expressions to terms and back, the
# solver compatibility functions, the native term text), quorix/models (model values, traces from
# models, all-SAT), quorix/checkers (the property rewriter of the SMT
# checks), ltl2invar (LTL safety properties as invariants over a tableau
# layer, which the SMT BMC and the IC3 front ends check), sugar (the
# sugar automata of PSL and SEREs: records, primitives, printers, the
# alternating-automaton reader, the SERE rewriting that SMT BMC matches),
# quorix/bmc (the model unrolled in time for SMT bounded
# model checking, per-check encoders, problem dumps, counterexample traces,
# lemma reports, the LTL tableaux, SERE matches, LTL, SERE and fair-path
# checks), quorix/wff (the walkers of the transcendental functions
# and the pi layer), quorix/exec (the SMT trace evaluator and the SMT
# complete and partial trace executors, with the machine sections they and
# the simulation share), quorix/simulate (SMT simulation: picking states,
# step and look-ahead simulation, the interactive choice, feasible
# constraints, trace generation), kltl (the KLTL walkers, problems and
# their database), psynth (the parameter-synthesis walkers and database),
# prob/patterns (the property patterns: walkers, pattern properties and
# their compilation), prob (the extended problem databases),
# quorix (the SMT package: its life cycle, the building of the SMT model,
# the model writer in the solver's native text), aig (AIGER models to and
# from the framework's models),
# hrc/dumpers (the hierarchy dumpers of the extended sections), hrc (the
# hierarchy localised to a set of variables, local invariant checks), absbmc (the predicate records of the
# implicit predicate abstraction), simp/range_red (intervals, value
# domains, range extraction and the range-reduced model), simp/fsm (the
# expression- and assignment-based model simplifiers), simp (hierarchy
# expansion, clean-up and range invariants, the abstraction rewriters and
# the package's entry points),
# sym2ex (explicit state machines from the symbolic model and their
# cross-check), hrc/acceleration (counters of the module hierarchy, their
# identification and acceleration), texec (the C trace-executor writer, its
# runtime text, tries and interval sets), invmc, ltlmc and ebrmc (invariant,
# LTL and EBR-monitor checks of one property on one stored trace), ctp (every
# invariant on every stored trace, with its text and XML reports), crmc
# (compositional checking: proof graphs, their files, the proof obligations
# of their nodes and the drivers), gr (guided reachability:
# strategies, leaf machines, the support graph and the drivers), ic3 (the
# IC3 front ends: option records, SMT IC3 checks of invariants, traces
# from IC3 witnesses), vidori (the hybrid analyses: K-zeno and Zeno checks,
# timed specification patterns, clock divergence), psynth/param (the parameter-synthesis engines,
# resolution and validation), icoimc (incremental cone-of-influence checking with
# the BDD, SAT and SMT engines and executors), qe/utils (the benchmark timers
# and their report command, the quantifier-elimination language: the EXIST
# node, the layer class "qe_lclass", formula predicates, variable
# collectors; the reader and the node walkers of abstraction-problem files),
# qe/qrx (solver-based elimination: all-SMT, Fourier-Motzkin,
# Loos-Weispfenning), qe/hybrid (hybrid BDD/SMT elimination: BDD arrays,
# Boolean abstraction, traversals with the theory-consistency checker),
# qe/structural (structural elimination: expression utilities, the
# structural and low-level algorithms over a core engine), qe (the front end: options, the engine dispatch,
# qe_go's problems, the writers of problem files, the start and stop of
# quantifier elimination), then its
# start and stop (cinit). The commands (caldra/shell/) stand outside the
# core's packages.
set(WARDEX_PACKAGE_ROOT_caldra caldra/core/)
set(WARDEX_PACKAGES_caldra compile node abstraction/utils/e2e quorix/enc quorix/models quorix/checkers ltl2invar sugar bapsl automata quorix/bmc quorix/wff quorix/exec quorix/simulate kltl psynth prob/patterns prob quorix aig ebr hrc/dumpers hrc absbmc simp/range_red simp/fsm simp sym2ex hrc/acceleration texec invmc ltlmc ebrmc ctp crmc gr invgen cores ic3 vidori psynth/param icoimc qe/utils qe/qrx qe/hybrid qe/structural qe abstraction cegar dizuz time/dependency time/walker time/printers time/hrc/dumpers time/wff/rewrite time/infinite_trace time/trace time/simulate time/untime time cinit)
set(WARDEX_PACKAGE_EXCEPTIONS_caldra "")

# The packages of the light monitor layer: the add-ons' options, the
# monitors (synthesis and the monitor commands), then code generation (the
# generators, their target table and generate_monitor). The files at the
# root (the layer's start and stop) stand above every package.
set(WARDEX_PACKAGE_ROOT_wardex_lite wardex-lite/core/)
set(WARDEX_PACKAGES_wardex_lite addons_core rvsynth codegen)
set(WARDEX_PACKAGE_EXCEPTIONS_wardex_lite "")

# The packages of the full layer's core: the monitor booleanizer, the
# further code generators, the SMT monitor (rvqrx), the monitor service over
# CORBA and JSON-RPC that steps both kinds of monitor (network), then its
# start and stop.
set(WARDEX_PACKAGE_ROOT_wardex_layer wardex/core/)
set(WARDEX_PACKAGES_wardex_layer booleanizer codegen rvqrx network cinit)
set(WARDEX_PACKAGE_EXCEPTIONS_wardex_layer "")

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
