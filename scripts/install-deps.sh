#!/usr/bin/env bash
# Installs the Debian packages the project needs, by group. This list is the
# only place packages are named.
#
#   install-deps.sh [GROUP...]          install what is missing of the groups
#   install-deps.sh --list [GROUP...]   print the groups' packages, one a line
#
# Groups: build (building wardex), run (running it on the bundled examples),
# test (the tests, benchmarks, fuzzing and test oracles). No group named means
# all three. Idempotent: installs only what is missing and runs
# `apt-get update` at most once.
set -euo pipefail

BUILD_PACKAGES=(
  # toolchain and build
  g++ cmake ninja-build pkg-config
  # libraries linked into wardex
  libgmp-dev libedit-dev
  # MiniSat: headers and libminisat, the back end of the SAT interface (the
  # package also holds the minisat binary the tests use as an oracle); its
  # headers include zlib's, which the package does not bring. The AIGER
  # library reads and writes gzip-compressed files with zlib too
  minisat zlib1g-dev
  # XML traces are read with libxml2's push parser; co-simulation units'
  # model descriptions are written with its text writer
  libxml2-dev
  # time-based identities of co-simulation units
  uuid-dev
  # the monitor service: the CORBA ORB with its naming-service stubs and IDL
  # compiler, and the JSON-RPC 2.0 gateway over GLib's sockets and main loop
  libomniorb4-dev libcos4-dev omniidl libglib2.0-dev libjsonrpc-glib-1.0-dev
  # scanner and parser generators
  flex bison
  # compiler cache and a faster linker: used by the build when present, so
  # that a second build of the same sources compiles almost nothing
  ccache mold
)

RUN_PACKAGES=(
  # model preprocessor the tool runs on request (-pre m4)
  m4
  # a CORBA naming service (omniNames), where the monitor service publishes
  # itself: the run command's service example starts one, the tests too
  omniorb-nameserver
)

TEST_PACKAGES=(
  # the format check of the test run (.clang-format at the root)
  clang-format
  # co-simulation units are built by their Makefiles and packed as zip
  # archives, which the tests list
  make zip unzip
  # unit tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # fuzzing (scripts/fuzz.sh): clang and its libFuzzer and sanitizer runtimes
  clang libclang-rt-dev
  # oracles for differential tests (never linked into wardex)
  libbdd-dev
  # XML well-formedness check of the property listings and traces (xmllint)
  libxml2-utils
  # the XML parser a generated C trace executor is compiled against
  libexpat1-dev
  # AIGER reader for the AIG writer tests (binary run as a black box)
  berkeley-abc
  # SAT solver binary: oracle and benchmark peer of the CDCL engine (minisat
  # comes with the build group)
  cadical
  # SMT solvers: oracles of the SMT solver's differential tests (libz3 in
  # process) and benchmark peers (the z3 binary); never linked into wardex
  z3 libz3-dev cvc5
  # multiple-precision floating point: oracle of the exact enclosures of exp,
  # sin and pi in the non-linear arithmetic tests; never linked into wardex
  libmpfr-dev
  # LTL to Büchi automata translator (binary run as a black box): oracle and
  # benchmark peer of the PSL automata on the LTL subset, and the oracle of
  # core extraction
  lbt
  # the OCaml compiler, whose parser checks the written invariant-analysis
  # programs
  ocaml-nox
  # the naming service's client (nameclt), with which the monitor-service
  # tests query the naming service (omniNames comes with the run group)
  omniorb
  # dot, which checks the monitor automata and generated monitors written as graphs
  graphviz
  # toolchains that compile and run the generated monitors in C++, Java,
  # Common Lisp, Prolog and LLVM IR (14: the IR is written with typed pointers)
  openjdk-17-jdk-headless sbcl swi-prolog-nox clang-14 llvm-14
)

list_only=0
if [ "${1:-}" = "--list" ]; then
  list_only=1
  shift
fi
groups=("$@")
[ ${#groups[@]} -eq 0 ] && groups=(build run test)

PACKAGES=()
for g in "${groups[@]}"; do
  case "$g" in
    build) PACKAGES+=("${BUILD_PACKAGES[@]}") ;;
    run) PACKAGES+=("${RUN_PACKAGES[@]}") ;;
    test) PACKAGES+=("${TEST_PACKAGES[@]}") ;;
    *)
      echo "install-deps: unknown group '$g' (groups: build, run, test)" >&2
      exit 2
      ;;
  esac
done

if [ $list_only -eq 1 ]; then
  printf '%s\n' "${PACKAGES[@]}"
  exit 0
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present (${groups[*]})"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO=sudo
  else
    echo "install-deps: missing packages: ${missing[*]}" >&2
    echo "install-deps: run this script as root, or install them with:" >&2
    echo "  apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
else
  SUDO=
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
