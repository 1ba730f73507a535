#!/usr/bin/env bash
# Installs every Debian package that the build, the tests, the benchmarks and
# the test oracles need. Idempotent: installs only what is missing and runs
# `apt-get update` at most once. This list is the only place packages are named.
set -euo pipefail

PACKAGES=(
  # toolchain and build
  g++ cmake ninja-build pkg-config
  # the format check of the test run (.clang-format at the root)
  clang-format
  # libraries linked into wardex
  libgmp-dev libedit-dev
  # XML traces are read with libxml2's push parser; co-simulation units'
  # model descriptions are written with its text writer
  libxml2-dev
  # time-based identities of co-simulation units
  uuid-dev
  # co-simulation units are built by their Makefiles and packed as zip
  # archives, which the tests list
  make zip unzip
  # scanner and parser generators; m4 also serves as a model preprocessor
  flex bison m4
  # unit tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # fuzzing (scripts/fuzz.sh): clang and its libFuzzer and sanitizer runtimes
  clang libclang-rt-dev
  # oracles for differential tests (never linked into wardex)
  libbdd-dev
  # XML well-formedness check of the property listings and traces (xmllint)
  libxml2-utils
  # AIGER reader for the AIG writer tests (binary run as a black box)
  berkeley-abc
  # SAT solver binaries: oracles and benchmark peers of the CDCL engine
  minisat cadical
  # dot, which checks the monitor automata and generated monitors written as graphs
  graphviz
  # toolchains that compile and run the generated monitors in C++, Java,
  # Common Lisp, Prolog and LLVM IR (14: the IR is written with typed pointers)
  openjdk-17-jdk-headless sbcl swi-prolog-nox clang-14 llvm-14
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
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
