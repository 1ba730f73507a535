// The names of the SAT solvers of this build (only MiniSat), as options check
// them and usage texts list them.
#include "tessel/core/sat/sat.h"

#include "libs/dd/util/util.h"

#include <string>
#include <strings.h>

namespace {

constexpr const char* kSolvers[] = {"MiniSat"};

} // namespace

char* Sat_GetAvailableSolversString() {
  std::string names;
  for (const char* s : kSolvers) {
    names += s;
    names += ' ';
  }
  return util_strsav(names.c_str());
}

const char* Sat_NormalizeSatSolverName(const char* name) {
  if (name == nullptr) return nullptr;
  for (const char* s : kSolvers)
    if (strcasecmp(s, name) == 0) return s;
  return nullptr;
}

void Sat_PrintAvailableSolvers(FILE* file) {
  std::fprintf(file, "The available SAT solvers are: ");
  for (const char* s : kSolvers)
    std::fprintf(file, "%s ", s);
  std::fprintf(file, "\n");
}
