#!/bin/bash
# Includes every generated C header after the standard headers (<stdbool.h>
# first) and compiles it as C17 and as C23 (-std=c2x), and as C++ after
# <cstdbool>, with gcc and with clang under -Wall -Wextra -Werror; each
# program steps its monitor once and prints the verdict. The trace executor,
# a whole program, compiles in both C modes too, with <stdbool.h> included
# before it. The clang lines carry a "clang-" prefix.
lib=$1
run() { # name compiler flags... -- sources...
  local name=$1 cc=$2
  shift 2
  if ! "$cc" -Wall -Wextra -Werror "$@" -o "$name" -L"$lib" -lwardex -Wl,-rpath,"$lib" 2>"$name.err"; then
    echo "$name: does not compile"
    head -5 "$name.err"
    return
  fi
  echo "$name: $(./"$name")"
}
use() { # file header prefix kind(tables|lib|py) [deinit]
  {
    printf '#include <stdbool.h>\n#include <stdint.h>\n#include <stdio.h>\n#include <stdlib.h>\n'
    printf '#include <string.h>\n#include "%s"\n' "$2"
    printf 'int main(void)\n{\n  bool first = true;\n  int loc = 0;\n'
    if [ "$4" = py ]; then
      printf '  printf("%%d\\n", %s(0, first ? 1 : 0, &loc));\n' "$3"
    else
      printf '  %s_input_t in;\n  memset(&in, 0, sizeof in);\n' "$3"
      printf '  RV_value v = %s_scalar(&in, NULL, first ? HARD_RESET : NO_RESET, &loc);\n' "$3"
      printf '  printf("%%s\\n", RV_value_string(v));\n'
      [ "$4" = lib ] && printf '  %s_deinit();\n' "$3"
    fi
    printf '  return 0;\n}\n'
  } >"$1"
}
use use_mon.c mon.h mon tables
use use_smon.c smon.h smon lib
use use_xmon.c xmon.h xmon lib
use use_pymon.c pymon.h pymon py
use use_fmu.c fm/sources/monitor.h monitor tables
both() { # prefix cc c++
  local p=$1 cc=$2 cxx=$3
  for std in c17 c2x; do
    run "${p}tables-$std" "$cc" -std=$std use_mon.c mon.c
    run "${p}symbolic-$std" "$cc" -std=$std use_smon.c smon.c
    run "${p}smt-$std" "$cc" -std=$std use_xmon.c xmon.c
    run "${p}python-c-$std" "$cc" -std=$std use_pymon.c pymon.c
    run "${p}fmu-c-$std" "$cc" -std=$std -Ifm/sources use_fmu.c fm/sources/monitor.c
    "$cc" -std=$std -Wall -Wextra -Werror -include stdbool.h -c texec.c -o "${p}texec-$std.o" \
      2>"${p}texec-$std.err" && echo "${p}trace-executor-$std: compiles" ||
      { echo "${p}trace-executor-$std: does not compile"; head -5 "${p}texec-$std.err"; }
  done
  # C++: the C++ target's header and the embedding headers after <cstdbool>.
  for h in smon xmon; do
    sed -e 's/#include <stdbool.h>/#include <cstdbool>/' "use_$h.c" >"use_$h.cpp"
    "$cc" -c "$h.c" -o "$p$h.o"
    run "$p$h-c++" "$cxx" -std=c++17 "use_$h.cpp" "$p$h.o"
  done
  printf '#include <cstdbool>\n#include <cstdio>\n#include "cmon.hpp"\n' >use_cmon.cpp
  printf 'int main()\n{\n  bool first = true;\n  rvsynth::cmon m;\n  std::vector<long> s{0};\n' >>use_cmon.cpp
  printf '  std::printf("%%d\\n", m.run(s, first ? rvsynth::HARD_RESET : rvsynth::NO_RESET));\n}\n' >>use_cmon.cpp
  run "${p}c++-target" "$cxx" -std=c++17 use_cmon.cpp cmon.cpp
}
both "" gcc-12 g++-12
both clang- clang clang++
