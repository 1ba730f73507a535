#include "qrx/ic3/solver/IC3SolverFactory.h"

namespace qrx::ic3 {

std::vector<std::string> IC3SolverFactory::get_names() {
  return {"quorix"};
}

} // namespace qrx::ic3
