// The factory of the SAT/SMT solver contexts that the IC3 algorithm of the
// engine creates. It knows one back end, "quorix"; the option manager lists
// its names in the help of ic3core.solver and accepts only these.
#pragma once

#include <string>
#include <vector>

namespace qrx::ic3 {

class IC3SolverFactory {
public:
  IC3SolverFactory() = default;
  virtual ~IC3SolverFactory() = default;
  IC3SolverFactory(const IC3SolverFactory&) = delete;
  IC3SolverFactory& operator=(const IC3SolverFactory&) = delete;

  // The names of the solver back ends, in the order the help lists them.
  static std::vector<std::string> get_names();
};

} // namespace qrx::ic3
