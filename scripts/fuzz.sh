#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang, libFuzzer and the address
# and undefined-behaviour sanitizers (in build-fuzz/, apart from the normal
# build) and fuzzes one of them.
#
# Usage: scripts/fuzz.sh                     lists the targets
#        scripts/fuzz.sh TARGET [SECONDS] [LIBFUZZER OPTIONS...]
#
# The run starts from the seed corpus tests/fuzz/corpus/TARGET and the
# regression corpus tests/fuzz/corpus-regress/TARGET, keeps the inputs it
# finds in build-fuzz/corpus/TARGET (SECONDS: 300 by default; 0 runs until
# stopped) and writes a crashing input to build-fuzz/findings/TARGET/. The
# output of the framework is thrown away; WARDEX_FUZZ_SHOW=1 keeps it (for
# replaying one input: scripts/fuzz.sh TARGET 0 FILE). JOBS sets the build's
# parallelism (4 by default).
set -euo pipefail
cd "$(dirname "$0")/.."

targets=$(sed -n 's/^set(WARDEX_FUZZ_TARGETS \(.*\))$/\1/p' tests/fuzz/CMakeLists.txt)
if [ $# -eq 0 ]; then
  echo "usage: scripts/fuzz.sh TARGET [SECONDS] [LIBFUZZER OPTIONS...]"
  echo "targets: $targets"
  exit 0
fi
target=$1
seconds=${2:-300}
shift $(($# < 2 ? $# : 2))
case " $targets " in
  *" $target "*) ;;
  *) echo "fuzz.sh: unknown target '$target' (targets: $targets)" >&2; exit 2 ;;
esac

flags="-O1 -gline-tables-only -fsanitize=fuzzer-no-link,address,undefined"
flags+=" -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
# Runs started together share build-fuzz/: each configures and builds under
# one lock, so that no two builds write the same outputs at once.
mkdir -p build-fuzz
exec 9>build-fuzz/.build-lock
flock 9
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Fuzz -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DWARDEX_TESTS=OFF -DWARDEX_FUZZ=ON \
  "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" >/dev/null
cmake --build build-fuzz -j "${JOBS:-4}" --target "${target}_fuzz"
flock -u 9
exec 9>&-

work=build-fuzz/corpus/$target
findings=build-fuzz/findings/$target
mkdir -p "$work" "$findings"
# A target with words of its own (tests/fuzz/TARGET.dict) fuzzes with them.
dict=tests/fuzz/$target.dict
[ -f "$dict" ] || dict=tests/fuzz/wardex.dict
# A target with an input limit of its own (tests/fuzz/TARGET.max_len) takes
# inputs up to it; the others up to 4096 bytes.
max_len=4096
[ -f "tests/fuzz/$target.max_len" ] && max_len=$(cat "tests/fuzz/$target.max_len")
# An input that runs longer than this many seconds of wall clock is a hang.
# The limit is loose because this build is slow and its clock is the wall's:
# the comparison tracing of the fuzzing instrumentation costs up to 30 times
# the release time in tight loops (an automaton's simulation relation near its
# node bound: 0.1 s in a release build, 1.7 s here), an input that allocates
# runs a second time for the leak check, and a machine that is busy stretches
# wall clock to 3-4 times processor time. Such bounded inputs reached 10 s;
# an input that does not end still stops the run within a minute.
timeout=30
options=("-dict=$dict" "-max_len=$max_len" "-timeout=$timeout" -rss_limit_mb=2048
  -close_fd_mask=1 "-artifact_prefix=$findings/")
[ "$seconds" -gt 0 ] && options+=("-max_total_time=$seconds")
if [ $# -gt 0 ] && [ -f "$1" ]; then
  # Replaying given inputs: no corpus, no time limit.
  exec "build-fuzz/fuzz/${target}_fuzz" "-dict=$dict" "$@"
fi
# A target whose fuzzing has found nothing yet has no regression corpus.
corpora=("$work" "tests/fuzz/corpus/$target")
[ -d "tests/fuzz/corpus-regress/$target" ] && corpora+=("tests/fuzz/corpus-regress/$target")
exec "build-fuzz/fuzz/${target}_fuzz" "${options[@]}" "$@" "${corpora[@]}"
