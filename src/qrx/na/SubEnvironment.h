// What the non-linear solver needs of a separate solver environment that
// shares its term manager: the environment package, which sits above the
// theory solvers, provides it (see NaSolverInterface::set_environment_maker).
//
//   std::unique_ptr<qrx::na::SubEnvironment> sub = maker(config, &tm);
//   sub->assert_formula(f);
//   if (sub->check() == 1) value = sub->get_model_value(x);
#pragma once

#include "qrx/infrastructure/Exception.h"

#include <functional>
#include <memory>

namespace qrx {

class Configuration;
class TermManager;
class TerminationTest;
class Term_;

namespace na {

class SubEnvironment {
public:
  // The model of the last satisfiable check cannot be computed consistently.
  class model_error : public Exception {
  public:
    using Exception::Exception;
  };
  virtual ~SubEnvironment() = default;
  virtual void reset_assertions() = 0;
  virtual void set_termination_test(const TerminationTest* t) = 0;
  virtual void assert_formula(const Term_* f) = 0;
  // 1 satisfiable, 0 unsatisfiable, -1 unknown.
  virtual int check() = 0;
  // A value term; model_error when the model is inconsistent.
  virtual const Term_* get_model_value(const Term_* t) = 0;
};

using EnvironmentMaker =
    std::function<std::unique_ptr<SubEnvironment>(const Configuration&, TermManager*)>;

} // namespace na
} // namespace qrx
