// Start-up and shut-down of the decision-diagram package, and the names of
// the reordering methods. The manager joins start-up with the decision-diagram
// engine; until then the environment holds none, and everything that would
// use it checks for its absence.
#include "tessel/core/dd/dd.h"

#include "tessel/core/utils/error_stops.h"

#include <cstring>

namespace {

struct MethodName {
  int method;
  const char* name;
};

constexpr MethodName kMethods[] = {
    {REORDER_SAME, "same"},
    {REORDER_RANDOM, "random"},
    {REORDER_RANDOM_PIVOT, "random_pivot"},
    {REORDER_SIFT, "sift"},
    {REORDER_SIFT_CONV, "sift_converge"},
    {REORDER_SYMM_SIFT, "symmetry_sift"},
    {REORDER_SYMM_SIFT_CONV, "symmetry_sift_converge"},
    {REORDER_WINDOW2, "window2"},
    {REORDER_WINDOW3, "window3"},
    {REORDER_WINDOW4, "window4"},
    {REORDER_WINDOW2_CONV, "window2_converge"},
    {REORDER_WINDOW3_CONV, "window3_converge"},
    {REORDER_WINDOW4_CONV, "window4_converge"},
    {REORDER_GROUP_SIFT, "group_sift"},
    {REORDER_GROUP_SIFT_CONV, "group_sift_converge"},
    {REORDER_ANNEALING, "annealing"},
    {REORDER_GENETIC, "genetic"},
    {REORDER_LINEAR, "linear"},
    {REORDER_LINEAR_CONV, "linear_converge"},
    {REORDER_EXACT, "exact"},
};

} // namespace

void Dd_init(TesselEnv_ptr) {}

void Dd_quit(TesselEnv_ptr) {}

const char* DynOrderTypeConvertToString(int method) {
  for (const MethodName& m : kMethods)
    if (m.method == method) return m.name;
  error_unreachable_code();
}

int StringConvertToDynOrderType(const char* name) {
  if (name != nullptr)
    for (const MethodName& m : kMethods)
      if (std::strcmp(m.name, name) == 0) return m.method;
  return REORDER_NONE;
}
