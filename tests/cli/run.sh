#!/usr/bin/env bash
# End-to-end runner: runs the built wardex ($WARDEX) on every case directory
# below the given root and compares what it prints and its exit status.
#
# A case is a directory holding a file named `expected_status` (the exit
# status, a number). Besides it, all optional:
#   args                one command-line argument per line
#   stdin               piped to the program's standard input (else /dev/null)
#   files/              copied into the scratch directory the program runs in
#   env                 NAME=value lines added to the environment
#   generate            a bash script run in the scratch directory before the
#                       program, writing inputs too large to keep as files
#   expected_stdout     the exact standard output
#   stdout_filter       an extended regular expression: the standard output's
#                       lines that match it (timings) are dropped before it
#                       is compared
#   expected_stdout.lines  lines that must each appear in the standard output
#   expected_stderr, expected_stderr.lines: the same for the standard error
#   expected_files/     each file the exact content of the file of that name
#                       the program leaves in its scratch directory
# Outputs without an expectation are not checked. The program runs in a
# fresh scratch directory with HOME pointing to it, so no rc file of the
# person running the tests is read. In expectations, @DIR@ stands for the
# scratch directory.
#
# WARDEX_LIB, the directory of the built libwardex.so, is passed on to the
# cases that link generated symbolic monitors against it.
#
# Usage: run.sh ROOT [FILTER]   (FILTER: a substring of the case path)
set -u
root=${1:?usage: run.sh ROOT [FILTER]}
# The cases run in scratch directories: their paths must not depend on
# where the runner was started.
root=$(realpath "$root")
filter=${2:-}
: "${WARDEX:?set WARDEX to the wardex binary}"
WARDEX=$(realpath "$WARDEX")
if [ -n "${WARDEX_LIB:-}" ]; then
  export WARDEX_LIB
  WARDEX_LIB=$(realpath "$WARDEX_LIB")
fi

# A case's time limit, at a wide margin, times the whole factor
# WARDEX_TEST_TIME_SCALE of slow machines.
scale=${WARDEX_TEST_TIME_SCALE:-1}
[[ "$scale" =~ ^[1-9][0-9]*$ ]] || scale=1
case_limit=$((300 * scale))

pass=0
fail=0
failed=()

check_exact() { # name expected actual
  if ! diff -u --label "expected $1" --label "actual $1" "$2" "$3" >"$work/diff" 2>&1; then
    echo "  $1 differs:"
    sed 's/^/    /' "$work/diff" | head -n 60
    return 1
  fi
}

check_lines() { # name expected-lines actual
  local ok=0 line
  while IFS= read -r line || [ -n "$line" ]; do
    [ -z "$line" ] && continue
    if ! grep -qF -- "$line" "$3"; then
      [ $ok -eq 0 ] && echo "  $1 lacks lines:"
      echo "    $line"
      ok=1
    fi
  done <"$2"
  if [ $ok -ne 0 ]; then
    echo "  actual $1:"
    sed 's/^/    /' "$3" | head -n 40
  fi
  return $ok
}

while IFS= read -r status_file; do
  case_dir=$(dirname "$status_file")
  name=${case_dir#"$root"/}
  if [ -n "$filter" ] && [[ "$name" != *"$filter"* ]]; then
    continue
  fi
  work=$(mktemp -d)
  run="$work/run"
  mkdir -p "$run"
  [ -d "$case_dir/files" ] && cp -R "$case_dir/files/." "$run/"
  [ -f "$case_dir/generate" ] && (cd "$run" && bash "$case_dir/generate")

  args=()
  if [ -f "$case_dir/args" ]; then
    while IFS= read -r a || [ -n "$a" ]; do args+=("${a//@DIR@/$run}"); done <"$case_dir/args"
  fi
  envs=()
  if [ -f "$case_dir/env" ]; then
    while IFS= read -r e || [ -n "$e" ]; do [ -n "$e" ] && envs+=("${e//@DIR@/$run}"); done <"$case_dir/env"
  fi
  input=/dev/null
  [ -f "$case_dir/stdin" ] && input="$case_dir/stdin"

  (cd "$run" && env -u WARDEX_LIBRARY_PATH HOME="$run" "${envs[@]}" \
      timeout "$case_limit" "$WARDEX" "${args[@]}" <"$input" >"$work/stdout" 2>"$work/stderr")
  status=$?
  if [ -f "$case_dir/stdout_filter" ]; then
    grep -Ev -- "$(cat "$case_dir/stdout_filter")" "$work/stdout" >"$work/stdout.kept"
    mv "$work/stdout.kept" "$work/stdout"
  fi

  ok=0
  msgs=$( {
    expected_status=$(tr -d ' \n' <"$status_file")
    if [ "$status" != "$expected_status" ]; then
      echo "  exit status $status, expected $expected_status"
      exit 1
    fi
  } ) || ok=1
  for stream in stdout stderr; do
    for kind in "" .lines; do
      exp="$case_dir/expected_$stream$kind"
      [ -f "$exp" ] || continue
      sed "s|@DIR@|$run|g" "$exp" >"$work/exp"
      if [ -z "$kind" ]; then
        m=$(check_exact "$stream" "$work/exp" "$work/$stream") || ok=1
      else
        m=$(check_lines "$stream" "$work/exp" "$work/$stream") || ok=1
      fi
      msgs+=$'\n'"$m"
    done
  done
  if [ -d "$case_dir/expected_files" ]; then
    while IFS= read -r exp_file; do
      rel=${exp_file#"$case_dir/expected_files/"}
      sed "s|@DIR@|$run|g" "$exp_file" >"$work/exp"
      if [ ! -f "$run/$rel" ]; then
        msgs+=$'\n'"  file $rel was not written"
        ok=1
      else
        m=$(check_exact "file $rel" "$work/exp" "$run/$rel") || ok=1
        msgs+=$'\n'"$m"
      fi
    done < <(find "$case_dir/expected_files" -type f | sort)
  fi
  if [ $ok -eq 0 ]; then
    pass=$((pass + 1))
  else
    fail=$((fail + 1))
    failed+=("$name")
    echo "FAIL $name"
    echo "$msgs" | sed '/^$/d'
  fi
  rm -rf "$work"
done < <(find "$root" -name expected_status -type f | sort)

for f in "${failed[@]+"${failed[@]}"}"; do echo "failed: $f"; done
echo "cli: $pass passed, $fail failed"
[ $fail -eq 0 ] && [ $pass -gt 0 ]
