// The services of one solver run: what the theory solvers and their
// engines need from the environment that made them, and the counters behind
// the names and file numbers a run generates. The environment owns one
// record, fills it before it builds its solvers and hands it to the theory
// manager, which hands it to every solver it makes; a component made alone
// (in a test, or as a private helper) keeps a fresh record of its own, so
// nothing a run generates depends on what another run did before it.
//
//   qrx::Services services;
//   qrx::TheoryManager theories(&config.theory, &tm, &engine, &services);
//   ...
//   const std::string name = ".cost" + std::to_string(services.names.cost++);
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <vector>

namespace qrx {

class Configuration;
class Term_;
class TermManager;
namespace na {
class SubEnvironment;
}
namespace bv::lazy {
class LiaSolverSource;
}

// The numbers of the fresh names and debug files of one run; each counts
// what was handed out so far.
struct NameCounters {
  std::uint64_t cost = 0;       // unnamed cost constants of the optimiser (".costN")
  std::uint64_t pb_soft = 0;    // soft formulas of the pseudo-Boolean sums (".pb_w_N")
  std::uint64_t pb_circuit = 0; // circuits of the pseudo-Boolean sums (".pb_circ_N")
  int fp_check_files = 0;       // check-file pairs of the floating-point interpolator
  int euf_check_files = 0;      // check-file pairs of the E-graph interpolator
  int bv_query_files = 0;       // query files of the bit-vector interpolator
  int bv_check_files = 0;       // check-file pairs of the bit-vector interpolator
};

struct Services {
  // A solver environment of its own for the non-linear solver's checks.
  using SubEnvironmentMaker =
      std::function<std::unique_ptr<na::SubEnvironment>(const Configuration&, TermManager*)>;
  // Writes an SMT-LIB 2 interpolation query asserting the A and B literals.
  using QueryPrinter = void (*)(std::ostream& out, TermManager* tm,
                                const std::vector<const Term_*>& a,
                                const std::vector<const Term_*>& b);
  // Writes a formula as an SMT-LIB 1 benchmark of the logic QF_UF.
  using CheckPrinter = std::function<void(std::ostream&, TermManager*, const Term_*)>;

  SubEnvironmentMaker make_subenvironment;          // empty: no sub-environments
  bv::lazy::LiaSolverSource* lia_solvers = nullptr; // LA(Z) interpolation of bit-vector conflicts
  QueryPrinter query_printer = nullptr;             // floating-point interpolation queries
  CheckPrinter check_printer;                       // E-graph interpolant checks
  NameCounters names;
};

// A component's services: the record it was handed, or a fresh one of its
// own when it was handed none.
class ServicesHandle {
public:
  explicit ServicesHandle(Services* given)
      : own_(given == nullptr ? std::make_unique<Services>() : nullptr),
        services_(given == nullptr ? own_.get() : given) {}
  ServicesHandle(const ServicesHandle&) = delete;
  ServicesHandle& operator=(const ServicesHandle&) = delete;

  Services* get() const { return services_; }
  Services* operator->() const { return services_; }
  Services& operator*() const { return *services_; }

private:
  std::unique_ptr<Services> own_; // null when the record was handed in
  Services* services_;
};

} // namespace qrx
