#!/usr/bin/env bash
# Fails when a C++ source of the project differs from what clang-format makes
# of it under the root .clang-format. Test inputs (tests/cli, the fuzz corpora)
# are data, not code, and are not checked. Run `clang-format -i FILE` to fix.
set -euo pipefail
cd "$(dirname "$0")/.."
find src tests bench \
  \( -path tests/cli -o -path 'tests/fuzz/corpus*' \) -prune -o \
  \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) -print0 |
  sort -z | xargs -0 clang-format --dry-run -Werror
