// The names of the IC3 solver factories: the one back end, "quorix", whose
// factory (package qrxsolver) defines get.
#include "qrx/ic3/solver/IC3SolverFactory.h"

namespace qrx::ic3 {

std::vector<std::string> IC3SolverFactory::get_names() {
  return {"quorix"};
}

} // namespace qrx::ic3
